// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a whole: titles, unsaved changes, New, closing, first show, New Window.
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "support/window_fixture.h"

#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// KAVREL_FIXTURES_DIR is a string literal joined to "/" at compile time, so "utf8-crlf.txt"
// becomes that folder followed by "/utf8-crlf.txt".
QString fixture(const QString& name)
{
    return QStringLiteral(KAVREL_FIXTURES_DIR "/") + name;
}

// The expected button labels, in order, compared with the buttons of a recorded prompt.
const QStringList kYesNoCancel{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};

} // namespace

class TestNotepadLifecycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void construction()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Kavrel"));
        QCOMPARE(w.size(), QSize(1000, 650));
        QCOMPARE(w.minimumWidth(), 520);
        QCOMPARE(w.centralWidget(), w.editor_splitter);
        QCOMPARE(w.editor_splitter->widget(0), w.editor);
        QCOMPARE(w.preview->objectName(), QStringLiteral("markdownPreview"));
        QVERIFY(w.preview->isHidden());
        // With no current path the document is untitled, and its source encoding is an empty
        // string until a file is read.
        QVERIFY(!probe.document().current_path);
        QVERIFY(!w.startup_cancelled());
        QCOMPARE(probe.document().source_format().encoding, QString());
        QVERIFY(!w.editor->document()->isModified());
    }

    // The asterisk follows the modified flag, not the edit history: undoing the only edit restores
    // the plain title.
    void title_follows_the_document()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.editor->insertPlainText(QStringLiteral("வணக்கம்"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled* - Kavrel"));

        // Opening does not ask by itself: the caller resolves unsaved changes first.
        QVERIFY(NotepadProbe(w)._open_file_path(fixture(QStringLiteral("utf8-crlf.txt"))));
        QVERIFY(f.prompts->records().isEmpty());
        QCOMPARE(w.windowTitle(), QStringLiteral("utf8-crlf.txt - Kavrel"));

        w.editor->insertPlainText(QStringLiteral("x"));
        QCOMPARE(w.windowTitle(), QStringLiteral("utf8-crlf.txt* - Kavrel"));
        w.editor->undo();
        QCOMPARE(w.windowTitle(), QStringLiteral("utf8-crlf.txt - Kavrel"));
    }

    // An empty text leaves the document untouched, and untitled text made only of white space does
    // not ask.
    void unsaved_changes_data()
    {
        QTest::addColumn<QString>("text");        // typed into an untitled document; "" leaves it untouched
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("answer");          // StandardButton when asked
        QTest::addColumn<bool>("result");

        QTest::newRow("unmodified") << "" << false << 0 << true;
        QTest::newRow("untitled, only white space") << "  \n\t \n" << false << 0 << true;
        QTest::newRow("answered No") << "draft" << true << int(StandardButton::No) << true;
        QTest::newRow("answered Cancel") << "draft" << true << int(StandardButton::Cancel) << false;
        // Answering Yes leads to Save As; the empty path queued below cancels it, so the result is
        // false.
        QTest::newRow("Yes, Save As cancelled") << "draft" << true << int(StandardButton::Yes) << false;
    }

    void unsaved_changes()
    {
        QFETCH(QString, text);
        QFETCH(bool, asks);
        QFETCH(int, answer);
        QFETCH(bool, result);

        WindowFixture f;
        Notepad& w = *f.window;
        if (!text.isEmpty())
            w.editor->insertPlainText(text);
        // Answers are queued on the fake prompts before the call that consumes them.
        if (asks)
            f.prompts->answer_button(static_cast<StandardButton>(answer));
        if (answer == int(StandardButton::Yes))
            f.prompts->answer_path(QString());

        // true lets the caller go on (nothing to save, or No), and false stops it (Cancel, or a
        // save that did not happen).
        QCOMPARE(NotepadProbe(w)._maybe_save_changes(), result);
        if (asks) {
            const auto& q = f.prompts->records().first();
            QCOMPARE(q.kind, QStringLiteral("question"));
            QCOMPARE(q.title, QStringLiteral("Unsaved Changes"));
            QCOMPARE(q.text, QStringLiteral("The document has unsaved changes. Do you want to save them?"));
            QCOMPARE(q.buttons, kYesNoCancel);
            QCOMPARE(q.default_button, QStringLiteral("Yes"));
        } else {
            QVERIFY(f.prompts->records().isEmpty());
        }
        QCOMPARE(w.editor->documentText(), text); // asking never changes the text
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // Unlike the untitled white-space row, a file whose text is replaced by spaces still asks, and
    // Cancel returns false.
    void modified_file_with_blank_text_still_asks()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QVERIFY(probe._open_file_path(fixture(QStringLiteral("utf8-crlf.txt"))));
        w.editor->selectAll();
        w.editor->insertPlainText(QStringLiteral("   "));
        f.prompts->answer_button(StandardButton::Cancel);
        QVERIFY(!probe._maybe_save_changes());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void new_document()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QVERIFY(probe._open_file_path(fixture(QStringLiteral("utf16le-nobom.txt"))));
        w.editor->insertPlainText(QStringLiteral("edit"));

        // Cancel keeps both the path and the edited text.
        f.prompts->answer_button(StandardButton::Cancel);
        w.new_file();
        QCOMPARE(probe.document().current_path, fixture(QStringLiteral("utf16le-nobom.txt")));
        QVERIFY(w.editor->documentText().startsWith(QStringLiteral("edit")));

        // No discards the edits and resets the path, the grant path, the source format, the title
        // and the status message.
        f.prompts->answer_button(StandardButton::No);
        w.new_file();
        QCOMPARE(w.editor->documentText(), QString());
        QVERIFY(!probe.document().current_path);
        QVERIFY(!probe.document()._grant_path);
        QCOMPARE(probe.document().source_format().encoding, QString());
        QCOMPARE(probe.document().source_format().had_bom, false);
        QCOMPARE(probe.document().source_format().newline, QString());
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Kavrel"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("New document"));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void closing()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        w.show();
        w.editor->insertPlainText(QStringLiteral("keep me"));

        // Cancel makes close() return false, leaving the window visible and the text kept; No lets
        // it close.
        f.prompts->answer_button(StandardButton::Cancel);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(w.editor->documentText(), QStringLiteral("keep me"));

        f.prompts->answer_button(StandardButton::No);
        QVERIFY(w.close());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void maximised_on_first_show_only()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // The restore-maximised flag is consumed by the first show, so a later show after hide
        // starts unmaximised.
        probe.set_restore_maximized(true);
        w.show();
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QVERIFY(!probe.restore_maximized());

        w.hide();
        w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    }

    void new_window_starts_a_detached_program()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        QVERIFY(NotepadProbe(w)._open_file_path(fixture(QStringLiteral("utf8-nul.txt"))));
        // The launch goes through the fixture's desktop: one launch of this program with only
        // --new-window-empty, so the open file is not handed on.
        w.new_window();
        QCOMPARE(f.desktop->launches.size(), 1);
        QCOMPARE(f.desktop->launches[0].program, QCoreApplication::applicationFilePath());
        QCOMPARE(f.desktop->launches[0].arguments, QStringList{QStringLiteral("--new-window-empty")});
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Opened a new Kavrel window"));
        QVERIFY(f.prompts->records().isEmpty());
    }

    void new_window_failure_is_reported()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        // A start error becomes one critical prompt with the error on the second line of its text,
        // and the status bar stays empty.
        f.desktop->start_error = QStringLiteral("No such file or directory");
        w.new_window();
        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().kind, QStringLiteral("critical"));
        QCOMPARE(f.prompts->last().title, QStringLiteral("New Window Failed"));
        QCOMPARE(f.prompts->last().text, QStringLiteral("Could not open a new window:\nNo such file or directory"));
        QCOMPARE(w.statusBar()->currentMessage(), QString());
    }
};

QTEST_MAIN(TestNotepadLifecycle)
#include "test_notepad_lifecycle.moc"
