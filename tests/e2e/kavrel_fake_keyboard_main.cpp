// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a stand-in keyboard backend, built for the end-to-end scenarios only.
// KAVREL_FAKE_KEYBOARD names a file: the backend then offers two layouts, "English" (US, active
// at start) and "Tamil", and appends to that file one line per layout switch
// ("activate <KLID>") followed by the keyboard label the status bar shows once the switch has
// been handled ("label <text>"). Without the variable it runs on the platform's backend.
#include "app/run_kavrel.h"
#include "support/fake_keyboard_backend.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

namespace {

void append_line(const QString& path, const QString& line)
{
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + QLatin1Char('\n')).toUtf8());
}

} // namespace

int main(int argc, char** argv)
{
    kavrel::NotepadEnvironment environment;
    const QString record = qEnvironmentVariable("KAVREL_FAKE_KEYBOARD");
    if (!record.isEmpty()) {
        auto backend = std::make_shared<kavrel::test::FakeKeyboardBackend>();
        backend->layouts = {{QStringLiteral("00000409"), QStringLiteral("English")},
                            {QStringLiteral("00000449"), QStringLiteral("Tamil")}};
        backend->active = QStringLiteral("00000409");
        backend->on_activate = [record](const QString& id) {
            append_line(record, QStringLiteral("activate ") + id);
            // The label is set once the backend has answered: read it when the switch is done.
            QTimer::singleShot(0, qApp, [record] {
                for (QWidget* widget : QApplication::allWidgets()) {
                    if (auto* label = qobject_cast<QLabel*>(widget);
                        label && label->objectName() == QLatin1String("layout_label"))
                        append_line(record, QStringLiteral("label ") + label->text());
                }
            });
        };
        environment.keyboard = std::move(backend);
    }
    return kavrel::run_kavrel(argc, argv, std::move(environment));
}
