// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the window's document: what is written, where Save As starts, what a failure says.
#include "app/notepad.h"
#include "documents/decoding.h"
#include "platform/app_data.h"
#include "platform/file_error.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTextCursor>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// The filter list the Save As dialog is expected to get; the scripted prompts record it in the
// buttons field of the dialog's record, so tests compare it there.
const QString SAVE_FILTER = QStringLiteral("Text Files (*.txt);;Markdown Files (*.md);;All Files (*)");

// Reads a whole file for comparison; a file that cannot be opened yields a marker text instead of
// empty bytes, so a missing file fails a check against expected content.
QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Turns LF-only expected bytes into what a save writes here: with a CRLF native newline
// "first\nmine" becomes "first\r\nmine", otherwise the bytes pass through unchanged. Bytes the
// test wrote itself are compared raw.
QByteArray native(QByteArray lf_bytes)
{
    if (native_newline() == u"CRLF")
        lf_bytes.replace("\n", "\r\n");
    return lf_bytes;
}

// Paths the tests build are put in native separator form so they compare equal to the paths the
// window holds and its dialogs show.
QString native_path(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Types `text` into the widget one character at a time, as key presses carrying that text.
void type_text(QWidget* widget, const QString& text)
{
    // Each QChar goes out as Qt::Key_unknown carrying only its text, so the editor inserts exactly
    // that character; a character outside the basic plane would go as two separate halves.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces the document's text the way an edit does, so the document counts as modified.
void edit_text(Notepad& w, const QString& text)
{
    QTextCursor cursor(w.editor->document());
    // Selecting the whole document and inserting over it replaces everything in one edit.
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

// A window whose Open and Save As start in its temporary home.
struct SaveFixture : WindowFixture {
    // Pointing the start folder at the temporary home makes suggested Save As paths land there,
    // where in_home can predict them.
    SaveFixture() { NotepadProbe(*window).set_default_directory(native_path(home.path())); }
    // Builds the native-form path of a name under the home, the form dialog texts and document
    // paths are compared in.
    QString in_home(const QString& name) const { return native_path(QDir(home.path()).filePath(name)); }
};

} // namespace

// Each slot builds its own window fixture, queues the answers its prompts need before acting, and
// ends by requiring an empty verdict from the scripted prompts.
class TestSaveFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A save over a file that another program changed since it was read asks first, and
    // each answer does what it says: Overwrite writes (and the next save asks no more), Save
    // As… writes elsewhere, Cancel writes nothing and keeps the document modified. A path
    // that became a link to another file counts as changed, and Overwrite replaces the link,
    // never the file it leads to.
    void save_over_a_changed_file_asks_first_data()
    {
        // The answer is an index into the three buttons checked below.
        QTest::addColumn<int>("answer"); // 0 Overwrite, 1 Save As…, 2 Cancel
        QTest::addColumn<bool>("linked"); // the other program put a link to its file there
        QTest::newRow("overwrite") << 0 << false;
        QTest::newRow("save as") << 1 << false;
        QTest::newRow("cancel") << 2 << false;
        QTest::newRow("overwrite a link") << 0 << true;
        QTest::newRow("cancel over a link") << 2 << true;
    }

    void save_over_a_changed_file_asks_first()
    {
        QFETCH(int, answer);
        QFETCH(bool, linked);
        WindowFixture f;
        Notepad& w = *f.window;
        // Kept in native form because the document's paths are compared to it.
        const QString path = native_path(f.write_file(QStringLiteral("doc.txt"), "first\n"));
        QVERIFY(NotepadProbe(w)._open_file_path(path));
        // Ctrl+End puts the cursor after "first\n", so the typed word makes the text "first\nmine"
        // and marks the document modified.
        QTest::keyClick(w.editor, Qt::Key_End, Qt::ControlModifier);
        type_text(w.editor, QStringLiteral("mine"));

        const QString other = f.write_file(QStringLiteral("other.txt"), "their text\n");
        // The old file is removed first because neither QFile::copy nor QFile::link replaces an
        // existing target; the path then holds content, or a symbolic link, that the window did
        // not write.
        QVERIFY(QFile::remove(path));
        if (linked)
            QVERIFY(QFile::link(other, path));
        else
            QVERIFY(QFile::copy(other, path));

        const QString elsewhere = native_path(f.home.filePath(QStringLiteral("elsewhere.txt")));
        // Answers are queued before the save runs; the Save As row also queues the path its file
        // dialog will return.
        f.prompts->answer_choice(answer);
        if (answer == 1)
            f.prompts->answer_path(elsewhere);
        // Overwrite and Save As report success, Cancel reports failure.
        QCOMPARE(w.save_file(), answer != 2);

        // The first record is the Changed on Disk question, asked before any file dialog.
        const ScriptedPrompts::Record& asked = f.prompts->records().at(0);
        QCOMPARE(asked.kind, QStringLiteral("choose"));
        QCOMPARE(asked.title, QStringLiteral("Changed on Disk"));
        QCOMPARE(asked.text, QStringLiteral("doc.txt was changed by another program since you opened it."));
        QCOMPARE(asked.buttons, (QStringList{"Overwrite", "Save As…", "Cancel"}));
        // The file the link points to keeps its text in every row, Overwrite through a link
        // included.
        QCOMPARE(read_bytes(other), QByteArray("their text\n")); // never written through a link
        switch (answer) {
        case 0:
            // Overwrite leaves a regular file at the path, not the link.
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(read_bytes(path), native("first\nmine"));
            QVERIFY(!w.editor->document()->isModified());
            // No answer is queued for this second save: the bytes the window wrote itself must not
            // count as an outside change, or it would ask again and the final verdict check would
            // not be empty.
            type_text(w.editor, QStringLiteral("!"));
            QVERIFY(w.save_file()); // what it wrote itself is no change made outside
            QCOMPARE(read_bytes(path), native("first\nmine!"));
            break;
        case 1:
            QCOMPARE(read_bytes(elsewhere), native("first\nmine"));
            // Save As leaves the other program's text at the old path and moves the document to
            // the new one.
            QCOMPARE(read_bytes(path), QByteArray("their text\n"));
            QCOMPARE(NotepadProbe(w).document().current_path, elsewhere);
            break;
        case 2:
            QCOMPARE(read_bytes(path), QByteArray("their text\n"));
            QVERIFY(w.editor->document()->isModified());
            // The asterisk after the name in the title marks unsaved changes.
            QVERIFY(w.windowTitle().startsWith(QStringLiteral("doc.txt*")));
            // Cancel leaves the path as it found it: still a link in the linked row, a plain copy
            // otherwise.
            QCOMPARE(QFileInfo(path).isSymLink(), linked);
            break;
        }
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // Save As onto the document's own file is a save of it: asked about the same way. A
    // deleted file is simply written again: nothing another program wrote is lost by it.
    void save_as_onto_a_changed_file_asks_and_a_deleted_file_is_recreated()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QString path = native_path(f.write_file(QStringLiteral("doc.txt"), "first\n"));
        QVERIFY(NotepadProbe(w)._open_file_path(path));
        // Typing right after opening inserts at the start, so the text becomes "mine first\n".
        type_text(w.editor, QStringLiteral("mine "));
        // Rewriting the file with different, longer content makes it a change made outside since
        // opening.
        f.write_file(QStringLiteral("doc.txt"), "their text, longer\n");
        // Save As is answered with the document's own path, then the Changed on Disk question with
        // Cancel, index 2.
        f.prompts->answer_path(path);
        f.prompts->answer_choice(2);
        QVERIFY(!w.save_file_as());
        QCOMPARE(f.prompts->last().title, QStringLiteral("Changed on Disk"));
        QCOMPARE(read_bytes(path), QByteArray("their text, longer\n"));
        // The cancelled Save As leaves the document on its own path.
        QCOMPARE(NotepadProbe(w).document().current_path, path);

        // With the file gone a plain save writes it again without asking; records are cleared so
        // the emptiness check covers only that save.
        QVERIFY(QFile::remove(path));
        f.prompts->clear_records();
        QVERIFY(w.save_file());
        QVERIFY(f.prompts->records().isEmpty());
        // native() applies because the window wrote these bytes.
        QCOMPARE(read_bytes(path), native("mine first\n"));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void untitled_save_suggests_name_and_writes_typed_text()
    {
        SaveFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        w.editor->setFocus();
        // The first line supplies the suggested name; the Tamil words come after four words and
        // are left out of it.
        QTest::keyClicks(w.editor, QStringLiteral("Hello world: a/b test"));
        QTest::keyClick(w.editor, Qt::Key_Return);
        type_text(w.editor, QStringLiteral("வணக்கம் உலகம்"));
        QVERIFY(w.editor->document()->isModified());

        // The chosen file sits in a drafts subfolder, apart from the suggestion, so the start
        // folder can be seen to move there.
        const QString chosen = f.in_home(QStringLiteral("drafts/Hello world ab test.txt"));
        f.prompts->answer_path(chosen);
        // A successful save must raise save_generation by exactly one.
        const qint64 generation = probe.document().save_generation();
        QVERIFY(w.save_file());

        // Only one prompt: the Save As dialog, with no question before it.
        QCOMPARE(f.prompts->records().size(), 1);
        const ScriptedPrompts::Record& dialog = f.prompts->last();
        QCOMPARE(dialog.kind, QStringLiteral("save_file_name"));
        QCOMPARE(dialog.title, QStringLiteral("Save File As"));
        // Worked example: "Hello world: a/b test" loses its colon and slash, giving the four words
        // "Hello world ab test", plus .txt, in the home SaveFixture set as start folder.
        QCOMPARE(native_path(dialog.text), f.in_home(QStringLiteral("Hello world ab test.txt")));
        QCOMPARE(dialog.buttons, QStringList{SAVE_FILTER});

        QCOMPARE(read_bytes(chosen), native("Hello world: a/b test\nவணக்கம் உலகம்"));
        QCOMPARE(probe.document().save_generation(), generation + 1);
        QCOMPARE(probe.document().current_path, chosen);
        // The grant path follows the newly chosen file as well as current_path.
        QCOMPARE(probe.document()._grant_path, chosen);
        QVERIFY(!w.editor->document()->isModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("Hello world ab test.txt - Kavrel"));
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Saved: ") + chosen);
        // Saving moves the start folder to the saved file's folder.
        QCOMPARE(probe.default_directory(), f.in_home(QStringLiteral("drafts")));
        // A new document is recorded as written in UTF-8 without a byte-order mark and with the
        // native newline.
        QCOMPARE(probe.document().source_format().encoding, QStringLiteral("utf-8"));
        QCOMPARE(probe.document().source_format().had_bom, false);
        QCOMPARE(probe.document().source_format().newline, native_newline());
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void save_as_start_path_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("start"); // relative to the home; "" for the document's own path

        QTest::newRow("untitled, words") << QStringLiteral("Hello world: a/b test") << false
                                         << QStringLiteral("Hello world ab test.txt");
        // Question marks are illegal in names, so nothing is left and the start falls back to
        // Untitled.txt.
        QTest::newRow("untitled, only question marks") << QStringLiteral("??? ???") << false
                                                       << QStringLiteral("Untitled.txt");
        // A titled document starts Save As at its own path, so no start is listed.
        QTest::newRow("titled document") << QStringLiteral("Hello again") << true << QString();
    }

    void save_as_start_path()
    {
        QFETCH(QString, text);
        QFETCH(bool, titled);
        QFETCH(QString, start);

        SaveFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QString own;
        if (titled) {
            own = native_path(f.write_file(QStringLiteral("notes/own.md"), "old"));
            QVERIFY(probe._open_file_path(own));
            // Opening moved the start folder into notes; resetting it to the home shows that a
            // titled Save As still starts at the file itself.
            probe.set_default_directory(native_path(f.home.path()));
        }
        edit_text(w, text);
        f.prompts->answer_path(QString()); // cancelled
        // An untitled save goes through Save As; a titled one must call save_file_as, since
        // save_file would write in place.
        QVERIFY(titled ? !w.save_file_as() : !w.save_file());
        // The dialog's start path is recorded as the prompt text.
        QCOMPARE(native_path(f.prompts->last().text), start.isEmpty() ? own : f.in_home(start));

        // Cancelling changed nothing.
        QVERIFY(w.editor->document()->isModified());
        // current_path is unset for an untitled document and stays on the opened file for a titled
        // one.
        QCOMPARE(probe.document().current_path, titled ? std::optional<QString>(own) : std::nullopt);
        if (titled)
            QCOMPARE(read_bytes(own), QByteArray("old"));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void saving_converts_utf16_crlf_to_utf8_native()
    {
        SaveFixture f;
        Notepad& w = *f.window;
        // A reference to the window's document state, so later checks see what the save changes.
        DocumentState& document = NotepadProbe(w).document();
        // "அ\r\nb\r\n" in UTF-16 LE with a byte-order mark.
        const QString path = f.write_file(QStringLiteral("wide.txt"),
                                          QByteArray("\xFF\xFE\x85\x0B\r\0\n\0b\0\r\0\n\0", 14));
        QVERIFY(NotepadProbe(w)._open_file_path(path));
        QCOMPARE(document.source_format().encoding, QStringLiteral("utf-16"));
        QCOMPARE(document.source_format().newline, QStringLiteral("CRLF"));

        // The format recorded on reading is replaced on save: the file is rewritten as UTF-8
        // without BOM and with native newlines, whatever it held before.
        const qint64 generation = document.save_generation();
        QVERIFY(w.save_file());
        QCOMPARE(read_bytes(path), native("அ\nb\n"));
        QCOMPARE(document.source_format().encoding, QStringLiteral("utf-8"));
        QCOMPARE(document.source_format().had_bom, false);
        QCOMPARE(document.source_format().newline, native_newline());
        // _describe_source_format joins encoding, BOM state and newline with commas.
        QCOMPARE(document._describe_source_format(), QStringLiteral("utf-8, no BOM, ") + native_newline());
        QCOMPARE(document.save_generation(), generation + 1);
        // A titled save with no outside change asks nothing.
        QVERIFY(f.prompts->records().isEmpty());
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void failed_save_as_restores_previous_path()
    {
        SaveFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // Opening this file makes it the current and granted path that the failure must leave in
        // place.
        const QString own = native_path(f.write_file(QStringLiteral("own.txt"), "old"));
        QVERIFY(probe._open_file_path(own));
        edit_text(w, QStringLiteral("changed"));
        const QString title = w.windowTitle();

        // A folder that cannot exist: its parent is a regular file (this fails for root too).
        f.write_file(QStringLiteral("plain"), "a file");
        // Its parent "plain" is a regular file, so the folder cannot be created and the write
        // fails; the error text must name that parent.
        const QString impossible = f.in_home(QStringLiteral("plain/new.txt"));
        f.prompts->answer_path(impossible);
        // Close is queued for the Save Failed box.
        f.prompts->answer_button(StandardButton::Close);
        QVERIFY(!w.save_file_as());

        const ScriptedPrompts::Record& box = f.prompts->last();
        QCOMPARE(box.kind, QStringLiteral("critical-question"));
        QCOMPARE(box.title, QStringLiteral("Save Failed"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Could not save file:\n")), qPrintable(box.text));
        QVERIFY2(box.text.contains(f.in_home(QStringLiteral("plain"))), qPrintable(box.text));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("Close")});

        // After the failure the path, grant and title are what they were before, and the old file
        // is untouched.
        QCOMPARE(probe.document().current_path, own);
        QCOMPARE(probe.document()._grant_path, own);
        QCOMPARE(w.windowTitle(), title);
        QVERIFY(w.editor->document()->isModified());
        QCOMPARE(read_bytes(own), QByteArray("old"));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void refused_write_says_why_and_keeps_document_modified()
    {
        SaveFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // The file is read with a byte-order mark, as the utf-8-sig and had_bom checks below show;
        // a refused write must keep that format.
        const QString path = f.write_file(QStringLiteral("locked.txt"), QByteArray("\xEF\xBB\xBFold"));
        QVERIFY(probe._open_file_path(path));
        edit_text(w, QStringLiteral("new text"));
        // The writer is swapped for one that always refuses with PermissionDenied, naming the
        // target; its second argument is ignored.
        probe.set_document_writer([](const QString& target, const QString&) {
            throw FileError(FileError::Kind::PermissionDenied, QStringLiteral("Permission denied: ") + target, target);
        });
        f.prompts->answer_button(StandardButton::Close);
        QVERIFY(!w.save_file());

        const ScriptedPrompts::Record& box = f.prompts->last();
        QCOMPARE(box.kind, QStringLiteral("critical-question"));
        QCOMPARE(box.title, QStringLiteral("Save Failed"));
        // The denied message names the path twice, once in its heading and once inside the
        // writer's own error text, and ends by saying nothing was saved.
        QCOMPARE(box.text,
                 QStringLiteral("Permission to write this file was denied:\n%1\n\n"
                                "The file may be read-only, or open in another program.\n\n"
                                "Permission denied: %1\n\nYour changes are NOT saved.")
                     .arg(*probe.document().current_path));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("Close")});
        // Close is also the default button, so pressing Enter chooses it.
        QCOMPARE(box.default_button, QStringLiteral("Close"));

        QVERIFY(w.editor->document()->isModified());
        // The title keeps its asterisk, and the source format and file bytes stay as read because
        // nothing was written.
        QCOMPARE(w.windowTitle(), QStringLiteral("locked.txt* - Kavrel"));
        QCOMPARE(probe.document().source_format().encoding, QStringLiteral("utf-8-sig"));
        QCOMPARE(probe.document().source_format().had_bom, true);
        QCOMPARE(read_bytes(path), QByteArray("\xEF\xBB\xBFold"));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void unsaved_changes_answered_yes_saves_through_save_as()
    {
        SaveFixture f;
        Notepad& w = *f.window;
        // An untitled, modified document: New must ask before discarding it.
        edit_text(w, QStringLiteral("Draft of a letter"));
        const QString chosen = f.in_home(QStringLiteral("letter.txt"));
        // Yes to the unsaved-changes question, then the path for the Save As dialog it leads to.
        f.prompts->answer_button(StandardButton::Yes);
        f.prompts->answer_path(chosen);
        w.new_file();

        // Two records, the question and the Save As dialog, whose start comes from "Draft of a
        // letter", exactly four words.
        QCOMPARE(f.prompts->records().size(), 2);
        QCOMPARE(native_path(f.prompts->last().text), f.in_home(QStringLiteral("Draft of a letter.txt")));
        // The text has no newline, so no native() conversion is needed.
        QCOMPARE(read_bytes(chosen), QByteArray("Draft of a letter"));
        // Once the draft is saved, New goes ahead to an untitled, empty document.
        QCOMPARE(NotepadProbe(w).document().current_path, std::nullopt);
        QCOMPARE(w.editor->documentText(), QString());
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void opening_and_saving_move_the_start_folder()
    {
        SaveFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        const QString opened = f.write_file(QStringLiteral("a/b/opened.txt"), "x");
        // Opening a file moves the start folder to that file's folder.
        QVERIFY(probe._open_file_path(opened));
        QCOMPARE(probe.default_directory(), f.in_home(QStringLiteral("a/b")));

        // An empty path leaves the start folder as it is.
        probe._update_default_directory(QString());
        QCOMPARE(probe.default_directory(), f.in_home(QStringLiteral("a/b")));
        // A tilde path is expanded with the fixture's home.
        probe._update_default_directory(QStringLiteral("~/elsewhere"));
        QCOMPARE(probe.default_directory(), f.in_home(QStringLiteral("elsewhere")));
        probe._update_default_directory(f.in_home(QStringLiteral("a")));
        QCOMPARE(probe.default_directory(), f.in_home(QStringLiteral("a")));
        // QStringLiteral keeps the embedded NUL, so this is a path no file can have, and the start
        // folder stays put.
        probe._update_default_directory(QStringLiteral("bad\0path"));
        QCOMPARE(probe.default_directory(), f.in_home(QStringLiteral("a")));
        QCOMPARE(probe._io_path(opened), opened); // outside the sandbox every write uses the path as given
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    void window_owns_a_settings_store_and_app_data_folder()
    {
        SaveFixture f;
        Notepad& w = *f.window;
        // The settings fallback file lives under the home's .config folder.
        QCOMPARE(NotepadProbe(w).preferences().manager().fallback_path,
                 f.in_home(QStringLiteral(".config/Kavrel/settings.json")));
        // app_data_dir places the app data folder under Documents in the given home, and that
        // folder exists.
        const QString app_data = app_data_dir(f.home.path(), false);
        QCOMPARE(app_data, f.in_home(QStringLiteral("Documents/Kavrel")));
        QVERIFY(QFileInfo(app_data).isDir());
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }
};

// QTEST_MAIN builds a QApplication, which the window's widgets need.
QTEST_MAIN(TestSaveFile)
#include "test_save_file.moc"
