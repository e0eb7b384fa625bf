// SPDX-License-Identifier: GPL-3.0-or-later
// The two PDF exports: refusals of the wrong kind of document, the suggested target, the
// printed text read back from the PDF, failures that never look like success, and the
// "Export Successful" dialog.
#include "documents/document_state.h"
#include "editor/code_editor.h"
#include "markdown/export_success_dialog.h"
#include "markdown/markdown_renderer.h"
#include "markdown/pdf_export.h"
#include "support/pdf_text.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QImage>
#include <QToolButton>

#include <sys/stat.h>

using namespace kavrel;
using kavrel::test::pdf_text;
using kavrel::test::RecordingDesktop;
using kavrel::test::ScriptedPrompts;

namespace {

// This is the same 80-character U+2500 line that the text export prints under the file name.
const QString RULE(80, QChar(0x2500));

QString tamil_english()
{
    // The fixture is read as UTF-8 and serves both as the editor's text and as the text expected
    // back from the PDF.
    return QString::fromUtf8(kavrel::test::read_bytes(QStringLiteral(KAVREL_FIXTURES_DIR "/tamil-english.txt")));
}

// The pdftotext text without the page numbers that close each page.
QString without_page_numbers(QString text)
{
    // Whitespace, digits, optional whitespace and a form feed are removed together, so each page's
    // closing number goes while numbers inside the body that are not followed by a form feed stay.
    // The argument is taken by value, so the caller's string is untouched.
    return text.remove(QRegularExpression(QStringLiteral("\\s\\d+\\s*\\f")));
}

// Members are built in declaration order, so dir and window exist before the initialiser list uses
// them for the editor's parent and the document's folder. The status spy is attached only after
// export_ is built.
struct Area {
    Area() : editor(new CodeEditor(&window)), document(dir.path()), export_(editor, document, prompts, desktop, renderer, &window),
             status(&export_, &PdfExport::status_message)
    {
        QFont font(QStringLiteral("Noto Sans Tamil"));
        font.setPointSize(12);
        editor->setFont(font);
        // Suggested targets are built from the temporary folder, so a prompt's suggested path can
        // be compared with dir.filePath.
        export_.set_default_directory([this] { return dir.path(); });
    }
    ~Area()
    {
        // Any success dialog still alive at the end of a test is deleted here.
        if (export_.success_dialog())
            delete export_.success_dialog();
    }

    // The document is `name` in the temporary folder (none: untitled), holding `text`.
    void open(const QString& name, const QString& text)
    {
        // An empty name leaves current_path unset, which the export treats as an untitled
        // document.
        if (!name.isEmpty())
            document.current_path = dir.filePath(name);
        editor->setPlainText(text);
    }
    // Each spy entry holds the signal's arguments, with the message first. A null string is
    // returned when nothing was emitted.
    QString last_status() const { return status.isEmpty() ? QString() : status.last().at(0).toString(); }
    // Whether the last box was of `kind` with `title` and `text`.
    bool last_box_was(const char* kind, const QString& title, const QString& text) const
    {
        // This reads the most recent prompt, so at least one box must have been recorded.
        const ScriptedPrompts::Record& r = prompts.last();
        return r.kind == QLatin1String(kind) && r.title == title && r.text == text;
    }

    QTemporaryDir dir;
    QWidget window;
    CodeEditor* editor;
    DocumentState document;
    ScriptedPrompts prompts;
    RecordingDesktop desktop;
    MarkdownRenderer renderer;
    PdfExport export_;
    QSignalSpy status;
};

// How many pixels of the first page (rendered by pdftoppm) are near `colour`.
int pixels_near(const QString& pdf, const QColor& colour)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    // The first page is rendered at 40 dpi into one PNG named after stem. Poppler output starting
    // with '<' is taken as a failed run and gives -1.
    if (kavrel::test::poppler_output(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"),
                                                                 QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                                 pdf, stem})
            .startsWith(QLatin1Char('<')))
        return -1;
    const QImage page(stem + QStringLiteral(".png"));
    int count = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Closeness is the sum of the three channel differences staying below 6. For example,
            // 0xf4,0xf4,0xf1 (sum 3) counts, but 0xf4,0xf4,0xee (sum 6) does not.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 6)
                ++count;
        }
    return count;
}

} // namespace

class TestPdfExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_export_prints_the_header_and_the_text()
    {
        Area a;
        a.open(QStringLiteral("notes.txt"), tamil_english());
        // The chosen target lies in a subfolder, unlike the suggested path, so finding the PDF
        // there proves the answer was used. The folder is made first so that it exists.
        const QString target = a.dir.filePath(QStringLiteral("out/notes.pdf"));
        QDir().mkpath(a.dir.filePath(QStringLiteral("out")));
        a.prompts.answer_path(target);
        a.export_._export_text_to_pdf();

        // The save dialog is the only prompt. Its text is the suggestion in the default folder,
        // and its one button entry is the PDF filter.
        const ScriptedPrompts::Record& ask = a.prompts.records().first();
        QCOMPARE(ask.kind, QStringLiteral("save_file_name"));
        QCOMPARE(ask.title, QStringLiteral("Export Text to PDF"));
        QCOMPARE(ask.text, a.dir.filePath(QStringLiteral("notes.pdf")));
        QCOMPARE(ask.buttons, QStringList{QStringLiteral("PDF Files (*.pdf)")});
        QCOMPARE(a.prompts.records().size(), 1);

        const QString text = pdf_text(target);
        // The rule is wider than the page and wraps, so it is compared without line breaks.
        QVERIFY2(QString(text).remove(QLatin1Char('\n')).startsWith(QStringLiteral("notes.txt") + RULE),
                 qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("notes.txt\n")));
        // An empty line parts the rule from the text.
        const QString placed = pdf_text(target, true);
        // In this second reading, the pattern expects a rule character, then a line of only
        // spaces, then the body's first character.
        QVERIFY2(placed.contains(QRegularExpression(QStringLiteral("\u2500\\n[ ]*\\n[ ]*\u0ba4"))), qPrintable(placed));
        // The body is everything after the last rule character; simplified() keeps line wrapping
        // and spacing in the PDF out of the comparison.
        const QString body = without_page_numbers(text).mid(text.lastIndexOf(QChar(0x2500)) + 1);
        QCOMPARE(body.simplified(), tamil_english().simplified());

        QCOMPARE(a.last_status(), QStringLiteral("Exported to: %1").arg(target));
        // The status signal's second argument must be 3000 for a successful export.
        QCOMPARE(a.status.last().at(1).toInt(), 3000);
        ExportSuccessDialog* dialog = a.export_.success_dialog();
        QVERIFY(dialog && dialog->isVisible() && dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Successful"));
        QVERIFY(dialog->findChild<QLabel*>()->text() == QStringLiteral("Text file exported to:"));
        QCOMPARE(dialog->path_field()->text(), target);
        QVERIFY(dialog->path_field()->isReadOnly());
        // The explanatory note label appears only when the fallback converter was used, as the
        // Markdown tests below show.
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("exportNote")));
        QCOMPARE(a.prompts.verdict(), QString());
    }

    void untitled_text_has_no_header()
    {
        Area a;
        a.open(QString(), QStringLiteral("just words\u00a0here"));
        a.prompts.answer_path(a.dir.filePath(QStringLiteral("u.pdf")));
        a.export_._export_text_to_pdf();
        // With no document path, the suggestion is Untitled.pdf in the default folder.
        QCOMPARE(a.prompts.records().first().text, a.dir.filePath(QStringLiteral("Untitled.pdf")));
        // A no-break space prints as a space.
        QCOMPARE(without_page_numbers(pdf_text(a.dir.filePath(QStringLiteral("u.pdf")))).simplified(),
                 QStringLiteral("just words here"));
    }

    // Each row names a file, which command runs and the information box it must get. The text
    // command refuses .md and .csv, and the Markdown command refuses .txt and a name with no
    // extension.
    void wrong_kind_is_refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("markdown_command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString to_markdown = QStringLiteral("This feature is for plain text files (.txt).\n"
                                                   "For Markdown files (.md), use 'Export Markdown to PDF'.");
        const QString to_text = QStringLiteral("This feature is for Markdown files (.md).\n"
                                               "For plain text files (.txt), use 'Export Text to PDF'.");
        QTest::newRow("md to text") << "a.md" << false << "Export Text to PDF" << to_markdown;
        QTest::newRow("csv to text") << "a.csv" << false << "Export Text to PDF" << to_markdown;
        QTest::newRow("txt to markdown") << "a.txt" << true << "Export Markdown to PDF" << to_text;
        QTest::newRow("no extension to markdown") << "README" << true << "Export Markdown to PDF" << to_text;
    }
    void wrong_kind_is_refused()
    {
        QFETCH(QString, name);
        QFETCH(bool, markdown_command);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Area a;
        a.open(name, QStringLiteral("x"));
        // The refusal must be the only prompt, so no save dialog is shown before or after it.
        markdown_command ? a.export_._export_markdown_to_pdf() : a.export_._export_text_to_pdf();
        QCOMPARE(a.prompts.records().size(), 1);
        QVERIFY(a.last_box_was("information", title, text));
        // open() only sets a path and writes nothing, so an empty listing shows that no PDF was
        // created.
        QCOMPARE(QDir(a.dir.path()).entryList(QDir::Files), QStringList());
    }

    void cancelled_dialog_does_nothing()
    {
        Area a;
        a.open(QStringLiteral("a.md"), QStringLiteral("# x"));
        // An empty answer is a cancelled save dialog, after which no status message and no success
        // dialog follow.
        a.prompts.answer_path(QString());
        a.export_._export_markdown_to_pdf();
        QCOMPARE(a.prompts.records().size(), 1);
        QVERIFY(a.status.isEmpty());
        QVERIFY(!a.export_.success_dialog());
    }

    void refused_location_fails_and_never_succeeds_data()
    {
        QTest::addColumn<bool>("markdown");
        QTest::newRow("text") << false;
        QTest::newRow("markdown") << true;
    }
    void refused_location_fails_and_never_succeeds()
    {
        QFETCH(bool, markdown);
        Area a;
        a.open(markdown ? QStringLiteral("a.md") : QStringLiteral("a.txt"), QStringLiteral("words"));
        // Nothing can be created under a regular file, whoever runs the test.
        const QString blocker = a.dir.filePath(QStringLiteral("blocker"));
        kavrel::test::write_bytes(blocker, "x");
        const QString target = blocker + QStringLiteral("/a.pdf");
        a.prompts.answer_path(target);
        markdown ? a.export_._export_markdown_to_pdf() : a.export_._export_text_to_pdf();
        // The failure reaches the user as a critical box quoting the target, with two spaces after
        // the first sentence. Neither a status message nor a success dialog is produced.
        QVERIFY(a.last_box_was("critical", QStringLiteral("Export Failed"),
                               QStringLiteral("Could not export to PDF:\nThe PDF was not written.  macOS may have "
                                              "denied access to this location:\n%1")
                                   .arg(target)));
        QVERIFY(!a.export_.success_dialog());
        QVERIFY(a.status.isEmpty());
    }

    void verify_refuses_missing_and_empty_files()
    {
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
        kavrel::test::write_bytes(empty, QByteArray());
        // An empty file and a missing one must both throw FileError with the same message naming
        // the path. Reaching QFAIL means nothing was thrown.
        for (const QString& path : {empty, dir.filePath(QStringLiteral("missing.pdf"))}) {
            try {
                PdfExport::_verify_pdf_written(path);
                QFAIL("no failure");
            } catch (const FileError& e) {
                QCOMPARE(e.message(), QStringLiteral("The PDF was not written.  macOS may have denied access to this "
                                                     "location:\n%1")
                                          .arg(path));
            }
        }
        // A file holding only the four bytes "%PDF" passes without throwing.
        kavrel::test::write_bytes(empty, "%PDF");
        PdfExport::_verify_pdf_written(empty);
    }

    void markdown_images_come_through_the_gate()
    {
        Area a;
        // A FIFO beside the document and devices named by path: each would hold or sink the
        // export if it were read.
        QCOMPARE(::mkfifo(QFile::encodeName(a.dir.filePath(QStringLiteral("stream.png"))).constData(), 0600), 0);
        a.open(QStringLiteral("story.md"),
               QStringLiteral("Before the images\n\n![f](stream.png)\n\n<img src=\"/dev/zero\">\n\n"
                              "![u](file:///dev/urandom)\n\nAfter the images\n"));
        const QString target = a.dir.filePath(QStringLiteral("story.pdf"));
        a.prompts.answer_path(target);
        a.export_._export_markdown_to_pdf();
        // Only the two sentences come back, so none of the three images added text. Reaching this
        // line means none of them stalled the export.
        QCOMPARE(without_page_numbers(pdf_text(target)).simplified(), QStringLiteral("Before the images After the images"));
        QVERIFY(a.export_.success_dialog());
    }

    void markdown_without_converter_uses_the_fallback_and_says_so()
    {
        Area a;
        // An empty converter makes the export fall back to the line-by-line rules.
        a.export_.set_markdown_converter({});
        a.open(QStringLiteral("story.markdown"), QStringLiteral("#Title\na *b* **c**\n"));
        const QString target = a.dir.filePath(QStringLiteral("story.pdf"));
        a.prompts.answer_path(target);
        a.export_._export_markdown_to_pdf();
        QCOMPARE(a.prompts.records().first().title, QStringLiteral("Export Markdown to PDF"));
        QCOMPARE(a.prompts.records().first().text, target);
        // The fallback turns "#Title" into a heading and **c** into strong text. *b* stays literal
        // because the line already had a strong pair.
        QCOMPARE(without_page_numbers(pdf_text(target)).simplified(), QStringLiteral("Title a *b* c"));
        ExportSuccessDialog* dialog = a.export_.success_dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>()->text(), QStringLiteral("Markdown file exported to:"));
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("exportNote"));
        // The note word-wraps and mentions a fuller converter, which tells the user that the
        // fallback was used.
        QVERIFY(note && note->wordWrap());
        QVERIFY(note->text().contains(QStringLiteral("fuller Markdown converter")));
    }

    void markdown_tamil_and_english_come_back_exactly()
    {
        Area a;
        a.open(QStringLiteral("notes.md"), tamil_english());
        const QString target = a.dir.filePath(QStringLiteral("notes.pdf"));
        a.prompts.answer_path(target);
        a.export_._export_markdown_to_pdf();
        QCOMPARE(without_page_numbers(pdf_text(target)).simplified(), tamil_english().simplified());
        // With the full converter, the note is absent.
        QVERIFY(!a.export_.success_dialog()->findChild<QLabel*>(QStringLiteral("exportNote")));
    }

    void markdown_prints_light_whatever_the_screen_theme()
    {
        kavrel::test::WindowFixture f;
        const QString md = f.write_file(QStringLiteral("plan.md"),
                                        "# Plan\n\n- [ ] draft\n- [x] outline\n\n"
                                        "```python\ndef f():\n    return 'x'\n```\n");
        NotepadProbe probe(*f.window);
        // The dark theme is switched on and confirmed active before the Markdown file is opened
        // and exported through the window's own action.
        probe.change_preferences([](Preferences& p) { p.appearance_theme_mode = QStringLiteral("dark"); });
        QVERIFY(probe.theme()._is_dark_mode_active());
        QVERIFY(probe._open_file_path(md));
        const QString target = f.home.filePath(QStringLiteral("plan.pdf"));
        f.prompts->answer_path(target);
        f.window->export_md_pdf_act->trigger();
        QCOMPARE(f.prompts->records().first().title, QStringLiteral("Export Markdown to PDF"));

        const QString text = pdf_text(target);
        // Task list items print as U+2610 and U+2611 ballot boxes followed by their text.
        QVERIFY2(text.contains(QStringLiteral("\u2610 draft")) && text.contains(QStringLiteral("\u2611 outline")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("return 'x'")));
        // The light code background is on the page; the dark one is not.
        QVERIFY(pixels_near(target, QColor(0xf4, 0xf4, 0xf4)) > 50);
        // (a stray anti-aliased pixel of text may come near it)
        QVERIFY(pixels_near(target, QColor(0x2a, 0x2d, 0x2e)) < 10);
        // The success dialog is deleted by hand before the fixture is torn down.
        delete probe.pdf_export().success_dialog();
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void success_dialog_copies_and_opens()
    {
        Area a;
        const QString path = a.dir.filePath(QStringLiteral("a very long folder name/கதை.pdf"));
        a.export_._show_export_success_dialog(QStringLiteral("Text file"), path);
        ExportSuccessDialog* dialog = a.export_.success_dialog();
        // The dialog is at least 560 wide, and the cursor at 0 shows the start of the long path.
        QVERIFY(dialog && dialog->minimumWidth() == 560);
        QCOMPARE(dialog->path_field()->cursorPosition(), 0);
        for (QToolButton* b : {dialog->copy_button(), dialog->open_button()}) {
            QCOMPARE(b->width(), 34);
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QVERIFY(!b->icon().isNull());
        }
        QCOMPARE(dialog->copy_button()->toolTip(), QStringLiteral("Copy path"));
        QCOMPARE(dialog->open_button()->toolTip(), QStringLiteral("Open exported PDF"));

        // Copying puts the exact path on the clipboard and posts a status message with 2500 as its
        // second argument. The dialog stays open.
        dialog->copy_button()->click();
        QCOMPARE(QApplication::clipboard()->text(), path);
        QCOMPARE(a.last_status(), QStringLiteral("Export path copied to clipboard"));
        QCOMPARE(a.status.last().at(1).toInt(), 2500);
        QVERIFY(dialog->isVisible());

        // Opening hands the file URL to the desktop without any prompt. A failed hand-off instead
        // gives a warning box and again keeps the dialog open.
        dialog->open_button()->click();
        QCOMPARE(a.desktop.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(a.prompts.records().isEmpty());

        a.desktop.open_url_result = false;
        dialog->open_button()->click();
        QVERIFY(a.last_box_was("warning", QStringLiteral("Could Not Open"),
                               QStringLiteral("The PDF was exported successfully, but Kavrel could not hand it to "
                                              "another application:\n\n%1\n\nOpen it from Finder instead.")
                                   .arg(path)));
        QVERIFY(dialog->isVisible());

        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape closes the dialog, and the accessor is polled until it returns null.
        QTRY_VERIFY(!a.export_.success_dialog());
    }

    void window_file_menu_offers_the_export_that_fits()
    {
        kavrel::test::WindowFixture f;
        const QString txt = f.write_file(QStringLiteral("notes.txt"), "தமிழ் text");
        const QString md = f.write_file(QStringLiteral("notes.md"), "# தலைப்பு");
        NotepadProbe probe(*f.window);
        QVERIFY(f.window->file_menu->actions().contains(f.window->export_text_pdf_act));
        QVERIFY(f.window->file_menu->actions().contains(f.window->export_md_pdf_act));
        QCOMPARE(f.window->export_text_pdf_act->text(), QStringLiteral("Export Text to PDF\u2026"));
        QCOMPARE(f.window->export_md_pdf_act->text(), QStringLiteral("Export Markdown to PDF\u2026"));

        // A .txt file shows only the text export action; opening the .md file below reverses both
        // actions' visibility.
        QVERIFY(probe._open_file_path(txt));
        QVERIFY(f.window->export_text_pdf_act->isVisible() && !f.window->export_md_pdf_act->isVisible());
        const QString target = f.home.filePath(QStringLiteral("notes-export.pdf"));
        f.prompts->answer_path(target);
        f.window->export_text_pdf_act->trigger();
        // The dialog starts in the folder of the file just opened.
        QCOMPARE(f.prompts->last().text, f.home.filePath(QStringLiteral("notes.pdf")));
        QVERIFY(pdf_text(target).startsWith(QStringLiteral("notes.txt\n")));
        // The window's status bar is polled until the export's message appears there.
        QTRY_VERIFY(f.window->status->currentMessage().startsWith(QStringLiteral("Exported to: ")));
        delete probe.pdf_export().success_dialog();

        QVERIFY(probe._open_file_path(md));
        QVERIFY(!f.window->export_text_pdf_act->isVisible() && f.window->export_md_pdf_act->isVisible());
        QCOMPARE(f.prompts->verdict(), QString());
    }
};

QTEST_MAIN(TestPdfExport)
#include "test_pdf_export.moc"
