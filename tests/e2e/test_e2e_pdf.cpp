// SPDX-License-Identifier: GPL-3.0-or-later
// PDF export as a user meets it in the real binary: a Tamil and English text document and a
// Markdown document, each exported from the File menu through the real save dialog, the
// success dialog closed, and the PDF's text read back with pdftotext.
#include "e2e_test.h"
#include "support/pdf_text.h"

#include <QTest>

using kavrel::test::pdf_text;

namespace {

const QByteArray TAMIL_ENGLISH = "தமிழ் நாடு is a state in India.\n"
                                 "கொடுத்தார் கௌரவம் ஸ்ரீ க்ஷேத்திரம் வீட்டுக்குச்\n"
                                 "The writer mixes both scripts: அம்மா and friends.\n";

// The File menu's export entry, counted in Down presses from its first entry: New, New Window,
// Open…, Save, Save As…, then the one export entry the document shows.
constexpr int EXPORT_ROW = 5;

} // namespace

class PdfEndToEndTest : public E2eTest {
    Q_OBJECT

private Q_SLOTS:
    void text_export_gives_back_tamil_and_english();
    void markdown_export_gives_back_tamil_and_english();

private:
    // Opens `document`, chooses its export entry in the File menu, answers the save dialog
    // titled `dialog_title` with `pdf`, closes the success dialog and quits.
    void export_through_the_menu(const QString& document, const QString& dialog_title, const QString& pdf);
};

void PdfEndToEndTest::export_through_the_menu(const QString& document, const QString& dialog_title,
                                              const QString& pdf)
{
    QProcess* app = launch({document});
    const QString name = QFileInfo(document).fileName();
    std::optional<XWindow> main = wait_window(app, named(name + QStringLiteral(" - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));

    QVERIFY(choose_in_menu(app, *main, QStringLiteral("alt+f"), QStringList(EXPORT_ROW, QStringLiteral("Down"))));

    const std::optional<XWindow> dialog = wait_window(app, named(dialog_title), kStepTimeoutMs);
    QVERIFY2(dialog, qPrintable(dialog_title));
    QVERIFY(focus(*dialog));
    QVERIFY(keys(*dialog, {QStringLiteral("ctrl+a")}) && type(*dialog, pdf) && keys(*dialog, {QStringLiteral("Return")}));

    const std::optional<XWindow> success =
        wait_window(app, named(QStringLiteral("Export Successful")), kStepTimeoutMs);
    QVERIFY(success);
    QVERIFY(focus(*success));
    QVERIFY(keys(*success, {QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, named(QStringLiteral("Export Successful"))));

    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void PdfEndToEndTest::text_export_gives_back_tamil_and_english()
{
    const QString document = home_file(QStringLiteral("notes.txt"));
    QVERIFY(write_bytes(document, TAMIL_ENGLISH));
    const QString pdf = home_file(QStringLiteral("exported-notes.pdf"));
    export_through_the_menu(document, QStringLiteral("Export Text to PDF"), pdf);
    if (QTest::currentTestFailed())
        return;

    QString text = pdf_text(pdf);
    // The rule is wider than the page and wraps: compared without line breaks.
    QVERIFY2(QString(text).remove(QLatin1Char('\n')).startsWith(QStringLiteral("notes.txt") + QString(80, QChar(0x2500))),
             qPrintable(text));
    text.remove(QRegularExpression(QStringLiteral("\\s\\d+\\s*\\f")));
    QCOMPARE(text.mid(text.lastIndexOf(QChar(0x2500)) + 1).simplified(), QString::fromUtf8(TAMIL_ENGLISH).simplified());
}

void PdfEndToEndTest::markdown_export_gives_back_tamil_and_english()
{
    const QString document = home_file(QStringLiteral("story.md"));
    QVERIFY(write_bytes(document, "# கதை Story\n\n" + TAMIL_ENGLISH.split('\n').join("\n\n")));
    const QString pdf = home_file(QStringLiteral("exported-story.pdf"));
    export_through_the_menu(document, QStringLiteral("Export Markdown to PDF"), pdf);
    if (QTest::currentTestFailed())
        return;

    QString text = pdf_text(pdf);
    text.remove(QRegularExpression(QStringLiteral("\\s\\d+\\s*\\f")));
    QCOMPARE(text.simplified(), (QStringLiteral("கதை Story ") + QString::fromUtf8(TAMIL_ENGLISH)).simplified());
}

QTEST_MAIN(PdfEndToEndTest)
#include "test_e2e_pdf.moc"
