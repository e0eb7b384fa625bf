// SPDX-License-Identifier: GPL-3.0-or-later
// The reference of the launch and keystroke benchmarks: a bare QPlainTextEdit in Kavrel's
// default window size and font, opening the file named on the command line. What Kavrel costs
// beyond it is what Kavrel adds to the toolkit's own editing and layout.
//
//   bench_bare_editor [--wrap-anywhere] [FILE]
//
// --wrap-anywhere lays the text out with QTextOption::WrapAnywhere instead of the widget's
// default WrapAtWordBoundaryOrAnywhere. The file is read as UTF-8.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const bool anywhere = args.removeAll(QStringLiteral("--wrap-anywhere")) > 0;

    QPlainTextEdit editor;
    editor.setWindowTitle(QStringLiteral("Bare QPlainTextEdit"));
    // Kavrel's defaults: the system's general font at 12 points, a 1000 x 650 window.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(12);
    editor.setFont(font);
    editor.resize(1000, 650);
    if (anywhere)
        editor.setWordWrapMode(QTextOption::WrapAnywhere);
    if (!args.isEmpty()) {
        QFile file(args.first());
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        editor.setPlainText(QString::fromUtf8(file.readAll()));
    }
    editor.show();
    return QApplication::exec();
}
