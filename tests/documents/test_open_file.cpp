// SPDX-License-Identifier: GPL-3.0-or-later
// Opening files into the window: what the user sees on success and on every kind of failure.
#include "app/notepad.h"
#include "documents/background_load.h"
#include "documents/document_loader.h"
#include "editor/code_editor.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Fixture names are resolved against KAVREL_FIXTURES_DIR, a string literal joined to "/" at
// compile time, so every fixture path is absolute and independent of the working directory.
QString fixture(const QString& name)
{
    return QStringLiteral(KAVREL_FIXTURES_DIR "/") + name;
}

// Everything a failed open must leave untouched: the editor text, the path and grant, the decoded
// format, the title and the modified flag, taken together so one comparison covers them all.
struct DocumentSnapshot {
    QString text;
    std::optional<QString> path;
    std::optional<QString> grant;
    QString encoding;
    bool bom;
    QString newline;
    QString title;
    bool modified;

    // Reads the text and modified flag from the editor and the path, grant and source format
    // through a NotepadProbe, so the fields come from the same window at one moment.
    static DocumentSnapshot of(const Notepad& w)
    {
        const NotepadProbe probe(w);
        return {w.editor->documentText(),
                probe.document().current_path,
                probe.document()._grant_path,
                probe.document().source_format().encoding,
                probe.document().source_format().had_bom,
                probe.document().source_format().newline,
                w.windowTitle(),
                w.editor->document()->isModified()};
    }
    // The defaulted comparison checks every field in declaration order, so a change to any one of
    // them, the modified flag included, makes two snapshots unequal.
    bool operator==(const DocumentSnapshot&) const = default;
};

// Another program saves `text` as the file at `path` the way editors and sync clients do: a
// new file written beside it and renamed over it.
void other_program_saves(const QString& path, const QByteArray& text)
{
    // The temporary file sits in the same folder as the target, so the rename below stays on one
    // file system and replaces the file in one step rather than copying.
    const QString temp = path + QStringLiteral(".sync~");
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("could not write %s", qPrintable(temp));
    file.close();
    // After the rename the path names a new file with new content, which is what the window's
    // watch has to notice; the old file the window read is no longer at the path.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("could not rename over %s", qPrintable(path));
}

// An unreadable or missing file yields a marker rather than an empty array, so a file that is gone
// never compares equal to an expected empty content.
QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Looks the action up by object name among the children of the disk-change bar, so the tests press
// the same actions the user would see on it.
QAction* bar_action(const Notepad& w, const char* name)
{
    return NotepadProbe(w).disk_watch().bar()->findChild<QAction*>(QLatin1String(name));
}

} // namespace

class TestOpenFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row names a fixture and what opening it must report: the detected encoding, whether it
    // had a byte-order mark, its line-end label, a prefix of the decoded text and the status
    // message.
    void opens_unicode_files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QString>("newline");
        QTest::addColumn<QString>("starts_with");
        QTest::addColumn<QString>("status"); // the last status message

        // Shared opening of the conversion notes; each row adds what a save would change, joined
        // with "; " when there is more than one change, as in the UTF-16 big-endian row.
        const QString note = QStringLiteral("Note: saving this file will convert it — ");
        QTest::newRow("utf-8 with CRLF") << "utf8-crlf.txt" << "utf-8" << false << "CRLF" << "first\nsecond\nthird"
                                         << note + "CRLF → LF line endings";
        QTest::newRow("utf-8 with mark") << "utf8-bom.txt" << "utf-8-sig" << true << "LF" << "வணக்கம்"
                                         << note + "byte-order mark removed";
        QTest::newRow("utf-16 LE without mark, Tamil")
            << "utf16le-nobom.txt" << "utf-16" << false << "LF" << "வணக்கம்" << note + "UTF-16 → UTF-8";
        QTest::newRow("utf-16 BE with mark") << "utf16be-bom.txt" << "utf-16" << true << "LF" << "Kavrel: தமிழ்"
                                             << note + "UTF-16 → UTF-8; byte-order mark removed";
        QTest::newRow("utf-32 LE without mark") << "utf32le-nobom.txt" << "utf-32" << false << "LF" << "Plain ASCII"
                                                << note + "UTF-32 → UTF-8";
        // A UTF-8, LF file without a mark needs no conversion, so its status carries only the NUL
        // count, in the singular for one character.
        QTest::newRow("utf-8 with NUL") << "utf8-nul.txt" << "utf-8" << false << "LF" << QStringLiteral("ab") + QChar(0) + "cd"
                                        << "Note: this file holds 1 NUL character (U+0000)";
    }

    void opens_unicode_files()
    {
        QFETCH(QString, name);
        QFETCH(QString, encoding);
        QFETCH(bool, bom);
        QFETCH(QString, newline);
        QFETCH(QString, starts_with);
        QFETCH(QString, status);

        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // The probe's open returns true only when the file was loaded into the window; every check
        // below depends on that.
        QVERIFY(probe._open_file_path(fixture(name)));
        QCOMPARE(probe.document().source_format().encoding, encoding);
        QCOMPARE(probe.document().source_format().had_bom, bom);
        QCOMPARE(probe.document().source_format().newline, newline);
        QVERIFY2(w.editor->documentText().startsWith(starts_with), qPrintable(w.editor->documentText()));
        // Whatever the file's line ends were, the editor holds only LF; for the CRLF fixture the
        // CR bytes are gone and only the format remembers them.
        QVERIFY(!w.editor->documentText().contains(QLatin1Char('\r')));
        QCOMPARE(probe.document().current_path, fixture(name));
        QCOMPARE(probe.document()._grant_path, fixture(name));
        // A fresh open starts the grant's save count at zero; it is an atomic, read with load().
        QCOMPARE(probe.document()._saves_since_grant.load(), 0);
        QCOMPARE(w.windowTitle(), name + " - Kavrel");
        QVERIFY(!w.editor->document()->isModified());
        // Loading a file is not an edit: the undo stack starts empty and the document is
        // unmodified, so the title carries no mark.
        QVERIFY(!w.editor->document()->isUndoAvailable());
        // The open dialog's starting folder follows the folder of the file just opened.
        QCOMPARE(probe.default_directory(), QStringLiteral(KAVREL_FIXTURES_DIR));
        QCOMPARE(w.statusBar()->currentMessage(), status);
        QVERIFY(f.prompts->records().isEmpty());
    }

    // Each row names what to open, and the single prompt the failure must raise: its kind, title
    // and text.
    void failures_are_reported_and_change_nothing_data()
    {
        QTest::addColumn<QString>("file");   // name inside the temporary home, or a fixture
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");   // "{path}" stands for the normalised path

        // Shared text for content that does not decode as UTF-8, UTF-16 or UTF-32, used both for
        // the binary fixture and for a UTF-16 file whose odd byte count cannot hold whole code
        // units.
        const QString cannot = QStringLiteral(
            "This file could not be opened.\n\nIt does not appear to be a Unicode text file (UTF-8, UTF-16, or "
            "UTF-32).\nIt may be a binary file or use an unsupported encoding.");
        // A missing file is a warning rather than a critical error, and its text names the
        // normalised path.
        QTest::newRow("missing") << "missing.txt" << "warning" << "File Not Found" << "File not found:\n{path}";
        // Named for what they are, never opened, so none of them can hold the window.
        const QString not_regular = QStringLiteral("This could not be opened:\n{path}\n\nIt is not a regular file: a "
                                                   "folder, a named pipe or a device holds no text to edit.");
        QTest::newRow("directory") << "folder" << "critical" << "Cannot Open File" << not_regular;
        QTest::newRow("fifo") << "fifo" << "critical" << "Cannot Open File" << not_regular;
        QTest::newRow("link to a fifo") << "link-to-fifo" << "critical" << "Cannot Open File" << not_regular;
        QTest::newRow("device") << "device" << "critical" << "Cannot Open File" << not_regular;
        QTest::newRow("binary") << "fixture:not-unicode.bin" << "critical" << "Cannot Open File" << cannot;
        QTest::newRow("utf-16 mark, odd length") << "fixture:utf16-bom-odd.txt" << "critical" << "Cannot Open File" << cannot;
        // One byte over the limit still prints as 50.0 MB, since the size is shown to one decimal;
        // the message reports the limit, not how far past it the file is.
        QTest::newRow("one byte over the limit")
            << "huge.txt" << "warning" << "File Too Large"
            << "This file is 50.0 MB, which exceeds the 50 MB limit.\n\n"
               "Kavrel is a plain-text editor and is not designed for very large files.";
        // An empty name leaves the path empty, so the text expected is the prefix and newline with
        // nothing after it.
        QTest::newRow("invalid path") << "" << "critical" << "Error" << "Invalid file path:\n";
    }

    void failures_are_reported_and_change_nothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);

        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // Every kind of entry that is not a regular file is made in the temporary home before each
        // row, so any row can name one; the link row checks that a link is judged by what it leads
        // to.
        QDir(f.home.path()).mkdir(QStringLiteral("folder"));
        const QByteArray fifo = QFile::encodeName(f.home.filePath(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link(f.home.filePath(QStringLiteral("fifo")), f.home.filePath(QStringLiteral("link-to-fifo"))));
        // The null device's numbers, made in the test's own folder.
        const QByteArray device = QFile::encodeName(f.home.filePath(QStringLiteral("device")));
        // The test requires mknod to succeed here; the device row depends on a real character
        // device existing at that path.
        QCOMPARE(::mknod(device.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
        {
            // The inner scope closes the sparse file before any open of it, so the loader sees its
            // final size.
            QFile huge(QDir(f.home.path()).filePath(QStringLiteral("huge.txt")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(MAX_OPEN_FILE_BYTES + 1)); // sparse: costs no disk
        }
        // A real document with an unsaved edit is in the window first, so a failed open that
        // reset, replaced or saved anything would show as a difference from this snapshot.
        QVERIFY(probe._open_file_path(fixture(QStringLiteral("utf8-crlf.txt"))));
        w.editor->insertPlainText(QStringLiteral("edited "));
        const DocumentSnapshot before = DocumentSnapshot::of(w);

        QString path;
        // The "fixture:" prefix is eight characters long, so mid(8) leaves the fixture name:
        // "fixture:not-unicode.bin" gives "not-unicode.bin".
        if (file.startsWith(QLatin1String("fixture:")))
            path = fixture(file.mid(8));
        else if (!file.isEmpty())
            path = QDir(f.home.path()).filePath(file);
        // Every row must fail; the open returns false for each kind of failure.
        QVERIFY(!probe._open_file_path(path));

        // Exactly one prompt per failure: a second message, or none, fails the row.
        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().kind, kind);
        QCOMPARE(f.prompts->last().title, title);
        // The placeholder is replaced by the path as it was passed; QDir::filePath already gives a
        // clean path, so it equals the normalised one.
        QCOMPARE(f.prompts->last().text, QString(text).replace(QLatin1String("{path}"), path));
        // The whole document state, edit and modified flag included, must be as it was before the
        // failed open.
        QVERIFY(DocumentSnapshot::of(w) == before);
    }

    // One MiB of zero bytes is valid UTF-8, so it opens; each byte becomes one NUL character, and
    // the count in the status uses thousands separators.
    void a_file_of_nul_bytes_opens_and_says_how_many()
    {
        WindowFixture f;
        const QString path = f.write_file(QStringLiteral("nuls.txt"), QByteArray(1048576, '\0'));
        QVERIFY(NotepadProbe(*f.window)._open_file_path(path));
        QCOMPARE(f.window->editor->documentText(), QString(1048576, QChar(u'\0')));
        QCOMPARE(f.window->windowTitle(), QStringLiteral("nuls.txt - Kavrel"));
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("Note: this file holds 1,048,576 NUL characters (U+0000)"));
        QVERIFY(f.prompts->records().isEmpty());

        // With a conversion to announce as well, the note carries it on.
        const QString wide = f.write_file(QStringLiteral("wide.txt"), QByteArray("\xFF\xFE" "a\0\0\0b\0", 8));
        QVERIFY(NotepadProbe(*f.window)._open_file_path(wide));
        // When both notes apply, the NUL note comes first, ends with a period and is followed by
        // the conversion note.
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("Note: this file holds 1 NUL character (U+0000). Note: saving this file will "
                                "convert it — UTF-16 → UTF-8; byte-order mark removed"));
    }

    // With the third argument true, both failures return false and raise no prompt; with the
    // arguments (true, false), a successful open leaves the status bar empty, although this
    // fixture would otherwise show a NUL note.
    void silent_when_asked()
    {
        WindowFixture f;
        QVERIFY(!NotepadProbe(*f.window)._open_file_path(f.home.filePath(QStringLiteral("missing.txt")), false, true));
        QVERIFY(!NotepadProbe(*f.window)._open_file_path(fixture(QStringLiteral("not-unicode.bin")), false, true));
        QVERIFY(f.prompts->records().isEmpty());

        QVERIFY(NotepadProbe(*f.window)._open_file_path(fixture(QStringLiteral("utf8-nul.txt")), true, false));
        QCOMPARE(f.window->statusBar()->currentMessage(), QString());
    }

    // The doubled slash and the "." step are removed before the path is stored and shown; the path
    // written by write_file is the clean form that both must match.
    void path_is_normalised()
    {
        WindowFixture f;
        const QString path = f.write_file(QStringLiteral("sub/notes.txt"), "text\n");
        const QString messy = f.home.path() + QStringLiteral("//sub/./notes.txt");
        QVERIFY(NotepadProbe(*f.window)._open_file_path(messy));
        QCOMPARE(NotepadProbe(*f.window).document().current_path, path);
        QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("Opened: ") + path);
    }

    // The file is built from 100-byte lines: 10486 lines make 1,048,600 bytes, 50 blocks make
    // 52,430,000, and the resize cuts that back to exactly MAX_OPEN_FILE_BYTES.
    void size_limit_is_inclusive()
    {
        // At the loader, so the editor need not lay out 50 MiB.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("limit.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray line(99, 'a');
        line.append('\n');
        QByteArray block = line.repeated(10486); // 1,048,600 bytes
        for (int i = 0; i < 50; ++i)
            QVERIFY(file.write(block) == block.size());
        QVERIFY(file.resize(MAX_OPEN_FILE_BYTES));
        file.close();
        // Calls the loader directly with the path and two folders, without a window.
        const auto loaded = load_text_document({path, dir.path(), dir.path(), false});
        QVERIFY(std::holds_alternative<LoadedDocument>(loaded));
        // Every byte is ASCII, so one byte decodes to one character and the text length equals the
        // byte count; a file exactly at the limit loads in full.
        QCOMPARE(std::get<LoadedDocument>(loaded).text.size(), MAX_OPEN_FILE_BYTES);
    }

    void loader_reports_damaged_utf8()
    {
        // Line ends CR LF, lone CR and LF, and a Latin-1 «é» on the third line after an emoji.
        const QString path = fixture(QStringLiteral("utf8-stray-byte.txt"));
        const auto loaded = load_text_document({path, QDir::homePath(), QDir::currentPath(), false});
        QVERIFY(std::holds_alternative<LoadedDocument>(loaded));
        const LoadedDocument& doc = std::get<LoadedDocument>(loaded);
        QCOMPARE(doc.encoding, QStringLiteral("utf-8"));
        QVERIFY(doc.damage.has_value());
        QCOMPARE(doc.damage->sequences, 1);
        QCOMPARE(doc.damage->bytes, 1);
        QCOMPARE(doc.damage->first_offset, 38);
        // Line and column hold for the text as the editor gets it, line ends unified.
        QCOMPARE(doc.damage->first_line, 3);
        QCOMPARE(doc.damage->first_column, 13);
        QCOMPARE(doc.text.split(QLatin1Char('\n')).at(2).at(12), QChar(0xFFFD));

        // A file without stray bytes carries no damage report at all, not a report of zero.
        const auto clean = load_text_document({fixture(QStringLiteral("utf8-crlf.txt")), QDir::homePath(),
                                               QDir::currentPath(), false});
        QVERIFY(!std::get<LoadedDocument>(clean).damage.has_value());
    }

    void open_dialog()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // An empty answer is how the scripted prompts stand for a cancelled file dialog; nothing
        // is opened and the document stays untitled.
        f.prompts->answer_path(QString()); // cancelled
        w.open_file();
        QCOMPARE(f.prompts->last().kind, QStringLiteral("open_file_name"));
        QCOMPARE(f.prompts->last().title, QStringLiteral("Open Text File"));
        // For the file dialog the record keeps the starting folder in its text field and the name
        // filters in its buttons field.
        QCOMPARE(f.prompts->last().text, probe.default_directory());
        QCOMPARE(f.prompts->last().buttons,
                 QStringList{QStringLiteral("Text Files (*.txt);;Markdown Files (*.md);;All Files (*)")});
        QVERIFY(!probe.document().current_path);

        f.prompts->answer_path(fixture(QStringLiteral("utf8-crlf.txt")));
        w.open_file();
        QCOMPARE(probe.document().current_path, fixture(QStringLiteral("utf8-crlf.txt")));

        // Unsaved changes, answered with Cancel: no dialog at all.
        w.editor->insertPlainText(QStringLiteral("more"));
        f.prompts->clear_records();
        // Cancel at the unsaved-changes question ends the open before the file dialog, so it is
        // the only prompt recorded and the edit stays.
        f.prompts->answer_button(StandardButton::Cancel);
        w.open_file();
        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().title, QStringLiteral("Unsaved Changes"));
        QVERIFY(w.editor->document()->isModified());
        // An empty verdict from the scripted prompts is the pass condition used across these
        // tests.
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void initial_path_falls_back_to_last_session_file()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        const QString fallback = f.write_file(QStringLiteral("last.txt"), "last session\n");
        const QString missing = f.home.filePath(QStringLiteral("gone.txt"));
        probe.set_last_session_file(fallback);
        // The spy keeps every status message in order, since the failure message is replaced by
        // the fallback's before the checks run.
        QSignalSpy messages(w.statusBar(), &QStatusBar::messageChanged);

        // The missing path fails with one prompt, then the last session's file is opened in its
        // place.
        probe._load_initial_path(missing);

        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().title, QStringLiteral("File Not Found"));
        QVERIFY(messages.size() >= 2);
        // The second-to-last message names the path that failed and the last one names the
        // fallback that opened.
        QCOMPARE(messages.at(messages.size() - 2).at(0).toString(), QStringLiteral("Could not open ") + missing);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Opened last session file: ") + fallback);
        QCOMPARE(probe.document().current_path, fallback);
        // The fallback is used once: after opening it, the window no longer holds a last session
        // file.
        QVERIFY(!probe.last_session_file());
    }

    void initial_path_success_forgets_fallback()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        DocumentState& document = probe.document();
        probe.set_last_session_file(f.write_file(QStringLiteral("last.txt"), "x"));
        probe._load_initial_path(fixture(QStringLiteral("utf8-nul.txt")));
        // A successful first open clears the remembered fallback even though it was not needed.
        QVERIFY(!probe.last_session_file());
        QCOMPARE(document.current_path, fixture(QStringLiteral("utf8-nul.txt")));

        // A failure without a fallback leaves only the status message.
        probe._load_initial_path(f.home.filePath(QStringLiteral("gone.txt")));
        // With no fallback left, the failure shows only in the status bar and the open document
        // stays as it was.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Could not open ") + f.home.filePath(QStringLiteral("gone.txt")));
        QCOMPARE(document.current_path, fixture(QStringLiteral("utf8-nul.txt")));
    }

    void initial_file_from_constructor()
    {
        // Passing a path to the window constructor opens it at once, with the same title and
        // conversion note that an open from the menu gives.
        WindowFixture f(QStringLiteral(KAVREL_FIXTURES_DIR "/utf16le-nobom.txt"));
        QCOMPARE(f.window->windowTitle(), QStringLiteral("utf16le-nobom.txt - Kavrel"));
        QVERIFY(!f.window->editor->document()->isModified());
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("Note: saving this file will convert it — UTF-16 → UTF-8"));
    }

    // Unmodified, the document follows a change another program makes, at once and without
    // a word beyond the status bar: the caret stays in its paragraph, the scroll where it was,
    // and one Undo gives the text as it was.
    void reloads_an_unmodified_document_changed_by_another_program()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        // The window is sized and shown so the editor has a real viewport and its scroll bar a
        // range; without it the scroll value could not rise above zero.
        w.resize(600, 300);
        w.show();
        QByteArray before;
        for (int i = 0; i < 200; ++i)
            before += "line " + QByteArray::number(i) + "\n";
        const QString path = QDir::toNativeSeparators(f.write_file(QStringLiteral("doc.txt"), before));
        QVERIFY(NotepadProbe(w)._open_file_path(path));
        // The caret goes to block 120, three characters in, and the scroll position is read back
        // after setting it because the scroll bar can clamp the value.
        QTextCursor caret(w.editor->document()->findBlockByNumber(120));
        caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
        w.editor->setTextCursor(caret);
        w.editor->verticalScrollBar()->setValue(100);
        const int scroll = w.editor->verticalScrollBar()->value();
        QVERIFY(scroll > 0);

        const QByteArray after = "தமிழ் first\n" + QByteArray(before).replace("line 5\n", "line five\n");
        other_program_saves(path, after);
        // QTRY waits on the event loop until the watch has seen the rename and the reload has run.
        QTRY_COMPARE(w.editor->documentText(), QString::fromUtf8(after));
        QCOMPARE(w.editor->textCursor().blockNumber(), 120);
        QCOMPARE(w.editor->textCursor().positionInBlock(), 3);
        QCOMPARE(w.editor->verticalScrollBar()->value(), scroll);
        QVERIFY(!w.editor->document()->isModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt - Kavrel"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Reloaded: doc.txt was changed by another program"));
        QVERIFY(!NotepadProbe(w).disk_watch().shows_bar());

        // Undoing the reload restores the old text, which no longer matches the file on disk, so
        // the document counts as modified.
        w.editor->undo();
        QCOMPARE(w.editor->documentText(), QString::fromUtf8(before));
        QVERIFY(w.editor->document()->isModified());
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // With unsaved changes the window never replaces the writer's text by itself: a bar says
    // what happened, and the title carries the mark while it shows. Each answer of the bar.
    void bar_for_a_modified_document_data()
    {
        QTest::addColumn<QString>("answer");
        // Three rows are the names of actions on the bar; "cancel reload" presses Reload and then
        // declines its confirmation.
        QTest::newRow("reload") << QStringLiteral("disk_reload_act");
        QTest::newRow("reload, then cancel") << QStringLiteral("cancel reload");
        QTest::newRow("keep mine") << QStringLiteral("disk_keep_mine_act");
        QTest::newRow("compare") << QStringLiteral("disk_compare_act");
    }

    void bar_for_a_modified_document()
    {
        QFETCH(QString, answer);
        WindowFixture f;
        Notepad& w = *f.window;
        const QString path = QDir::toNativeSeparators(f.write_file(QStringLiteral("doc.txt"), "first\n"));
        QVERIFY(NotepadProbe(w)._open_file_path(path));
        // The edit goes in through a cursor at the end, giving "first\nmine" and marking the
        // document modified before the other program saves.
        QTextCursor end(w.editor->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("mine"));
        DiskWatch& watch = NotepadProbe(w).disk_watch();

        other_program_saves(path, "their text\n");
        QTRY_VERIFY(watch.shows_bar());
        QCOMPARE(watch.bar_label()->text(), QStringLiteral("doc.txt was changed by another program."));
        QVERIFY(watch.bar()->isVisibleTo(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt* (changed on disk) - Kavrel"));
        QCOMPARE(w.editor->documentText(), QStringLiteral("first\nmine"));
        // For a file that changed, the bar offers Reload and hides Save; the deleted-file test
        // checks the opposite pair.
        QVERIFY(bar_action(w, "disk_reload_act")->isVisible());
        QVERIFY(!bar_action(w, "disk_save_act")->isVisible());

        if (answer == u"disk_reload_act") {
            // The first choice confirms the reload; the replaced text still comes back with one
            // Undo.
            f.prompts->answer_choice(0);
            bar_action(w, "disk_reload_act")->trigger();
            QCOMPARE(f.prompts->last().text,
                     QStringLiteral("Reload doc.txt as the other program left it?\n\nYour unsaved changes in this "
                                    "window will be replaced (Undo brings them back)."));
            QCOMPARE(w.editor->documentText(), QStringLiteral("their text\n"));
            QVERIFY(!w.editor->document()->isModified());
            QVERIFY(!watch.shows_bar());
            QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt - Kavrel"));
            w.editor->undo();
            QCOMPARE(w.editor->documentText(), QStringLiteral("first\nmine"));
        } else if (answer == u"cancel reload") {
            // The second choice declines, so the text and the bar both stay.
            f.prompts->answer_choice(1);
            bar_action(w, "disk_reload_act")->trigger();
            QCOMPARE(w.editor->documentText(), QStringLiteral("first\nmine"));
            QVERIFY(watch.shows_bar());
        } else if (answer == u"disk_keep_mine_act") {
            bar_action(w, "disk_keep_mine_act")->trigger();
            QVERIFY(!watch.shows_bar());
            QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt* - Kavrel"));
            // The same version is not shown again when the window is looked at again ...
            watch.check_now();
            QVERIFY(!watch.shows_bar());
            // ... the next save still asks before it writes over it ...
            f.prompts->answer_choice(2);
            QVERIFY(!w.save_file());
            QCOMPARE(f.prompts->last().title, QStringLiteral("Changed on Disk"));
            QCOMPARE(read_bytes(path), QByteArray("their text\n"));
            // ... and a newer version shows the bar again.
            other_program_saves(path, "their second text\n");
            QTRY_VERIFY(watch.shows_bar());
        } else {
            // Compare opens one read-only window with the file's text from disk, leaving the
            // editor's text and the bar as they were.
            bar_action(w, "disk_compare_act")->trigger();
            QCOMPARE(watch.compare_windows().size(), 1);
            QPlainTextEdit* view = watch.compare_windows().first();
            QCOMPARE(view->toPlainText(), QStringLiteral("their text\n"));
            QVERIFY(view->isReadOnly());
            QVERIFY(view->isVisible());
            QCOMPARE(view->windowTitle(), QStringLiteral("doc.txt (on disk, read-only) - Kavrel"));
            QCOMPARE(w.editor->documentText(), QStringLiteral("first\nmine"));
            QVERIFY(watch.shows_bar());
        }
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // A file deleted (or replaced by a folder) behind the window: the bar says so and offers
    // Save, which writes the text there again; nothing is reloaded from a file that is gone.
    void bar_for_a_deleted_file_offers_save_data()
    {
        // The same check runs for a file deleted outright and for one replaced by a folder at the
        // same path.
        QTest::addColumn<bool>("folder");
        QTest::newRow("deleted") << false;
        QTest::newRow("became a folder") << true;
    }

    void bar_for_a_deleted_file_offers_save()
    {
        QFETCH(bool, folder);
        WindowFixture f;
        Notepad& w = *f.window;
        const QString path = QDir::toNativeSeparators(f.write_file(QStringLiteral("doc.txt"), "first\n"));
        QVERIFY(NotepadProbe(w)._open_file_path(path));
        DiskWatch& watch = NotepadProbe(w).disk_watch();
        QVERIFY(QFile::remove(path));
        if (folder)
            QVERIFY(QDir().mkdir(path));
        QTRY_VERIFY(watch.shows_bar());
        QCOMPARE(watch.bar_label()->text(),
                 folder ? QStringLiteral("doc.txt was replaced by another program with something that is not a "
                                         "text file.")
                        : QStringLiteral("doc.txt was deleted or moved by another program."));
        // Nothing is reloaded: the editor keeps the text it had, while the title shows the on-disk
        // mark without the unsaved star, since the text itself was not edited.
        QCOMPARE(w.editor->documentText(), QStringLiteral("first\n"));
        QVERIFY(bar_action(w, "disk_save_act")->isVisible());
        QVERIFY(!bar_action(w, "disk_reload_act")->isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt (changed on disk) - Kavrel"));
        if (folder) {
            // The folder is removed before the bar is dismissed with Keep Mine, which hides the
            // bar without writing.
            QVERIFY(QDir().rmdir(path));
            bar_action(w, "disk_keep_mine_act")->trigger();
            QVERIFY(!watch.shows_bar());
        } else {
            // Save writes the editor's text back to the path, after which the bar goes and the
            // title loses its mark.
            bar_action(w, "disk_save_act")->trigger();
            QCOMPARE(read_bytes(path), QByteArray("first\n"));
            QVERIFY(!watch.shows_bar());
            QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt - Kavrel"));
        }
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // A large file changed outside is read on a thread, as an open reads it, and still comes
    // back as one undoable edit. A path that became a link to another file is not followed by
    // itself, even unmodified: the bar asks.
    void reloads_a_large_file_and_never_follows_a_new_link()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QByteArray line = QStringLiteral("தமிழ் நாடு is a state of India.\n").toUtf8();
        // Ten lines more than the background threshold allows ensure the new file is at least
        // BACKGROUND_LOAD_MIN_BYTES long, so the reload goes through the threaded load.
        const QByteArray large = line.repeated(int(BACKGROUND_LOAD_MIN_BYTES / line.size()) + 10);
        const QString path = QDir::toNativeSeparators(f.write_file(QStringLiteral("doc.txt"), "small\n"));
        QVERIFY(NotepadProbe(w)._open_file_path(path));
        other_program_saves(path, large);
        // The threaded load gets up to 20 seconds; the character count rises past 1000 only once
        // the large text is in.
        QTRY_VERIFY_WITH_TIMEOUT(w.editor->document()->characterCount() > 1000, 20000);
        QCOMPARE(w.editor->documentText(), QString::fromUtf8(large));
        QVERIFY(!w.editor->document()->isModified());
        // Undo gives back the small text and Redo the large one, which again matches the disk, so
        // the document is unmodified once more.
        w.editor->undo();
        QCOMPARE(w.editor->documentText(), QStringLiteral("small\n"));
        w.editor->redo();
        QVERIFY(!w.editor->document()->isModified());

        const QString other = f.write_file(QStringLiteral("other.txt"), "their other file\n");
        QVERIFY(QFile::remove(path));
        // The path now becomes a link to another file; even an unmodified document does not load
        // it, but shows the bar for a changed file.
        QVERIFY(QFile::link(other, path));
        DiskWatch& watch = NotepadProbe(w).disk_watch();
        QTRY_VERIFY(watch.shows_bar());
        QCOMPARE(watch.bar_label()->text(), QStringLiteral("doc.txt was changed by another program."));
        // The large text remains in the editor after the link appears; the bar's text is the same
        // as for any other change.
        QVERIFY(w.editor->documentText().startsWith(QStringLiteral("தமிழ் நாடு")));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
    }

    // Two windows on one file: when the second saves, the first learns of it through the
    // watch, without being looked at: unmodified it takes the new text, with unsaved changes
    // it shows the bar and the mark, and its next save asks.
    void two_windows_on_one_file()
    {
        WindowFixture f;
        Notepad& first = *f.window;
        const QString path = QDir::toNativeSeparators(f.write_file(QStringLiteral("doc.txt"), "first\n"));
        QVERIFY(NotepadProbe(first)._open_file_path(path));
        auto prompts = std::make_shared<ScriptedPrompts>();
        // The second window shares the home and the desktop of the first but has its own scripted
        // prompts, so each window's prompts can be checked on their own.
        Notepad second(std::nullopt, false, home_environment(f.home.path(), prompts, f.desktop));
        QVERIFY(NotepadProbe(second)._open_file_path(path));
        // Opening a file another window already holds raises an Already Open prompt in the second
        // window, and the open still succeeds.
        QCOMPARE(prompts->last().title, QStringLiteral("Already Open"));

        QTextCursor end(second.editor->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("from the second"));
        // The second window's save reaches the first through its watch; unmodified, the first
        // takes the new text and stays unmodified.
        QVERIFY(second.save_file());
        QTRY_COMPARE(first.editor->documentText(), QStringLiteral("first\nfrom the second"));
        QVERIFY(!first.editor->document()->isModified());

        QTextCursor mine(first.editor->document());
        mine.movePosition(QTextCursor::End);
        mine.insertText(QStringLiteral(", and the first"));
        // The end cursor still belongs to the second window's document, so " again" is added there
        // while the first holds its own unsaved edit.
        end.insertText(QStringLiteral(" again"));
        // The second saw the first's reload as no change: it saves without asking.
        QVERIFY(second.save_file());
        QTRY_VERIFY(NotepadProbe(first).disk_watch().shows_bar());
        QCOMPARE(first.windowTitle(), QStringLiteral("doc.txt* (changed on disk) - Kavrel"));
        // At the first window's Changed on Disk question the third choice declines, so the file
        // keeps the second window's text.
        f.prompts->answer_choice(2);
        QVERIFY(!first.save_file());
        QCOMPARE(f.prompts->last().title, QStringLiteral("Changed on Disk"));
        QCOMPARE(read_bytes(path), QByteArray("first\nfrom the second again"));
        QVERIFY2(f.prompts->verdict().isEmpty(), qPrintable(f.prompts->verdict()));
        QVERIFY2(prompts->verdict().isEmpty(), qPrintable(prompts->verdict()));
    }

    void format_description()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // An untitled document describes the format a save would use rather than one that was
        // read.
        QCOMPARE(probe.document()._describe_source_format(),
                 QStringLiteral("New document (will be saved as UTF-8, no BOM, LF)"));
        QVERIFY(probe._open_file_path(fixture(QStringLiteral("utf8-bom.txt"))));
        QCOMPARE(probe.document()._describe_source_format(), QStringLiteral("utf-8, with BOM, LF"));
        // A UTF-8 file with a mark has exactly one pending conversion: the mark is dropped on
        // save.
        QCOMPARE(probe.document()._pending_conversions(), QStringList{QStringLiteral("byte-order mark removed")});
        const QString empty = f.write_file(QStringLiteral("empty.txt"), {});
        QVERIFY(probe._open_file_path(empty));
        // An empty file has no line end to detect, so the description says single line instead of
        // naming a line end.
        QCOMPARE(probe.document()._describe_source_format(), QStringLiteral("utf-8, no BOM, single line"));
        // With no conversion to announce, the status shows only the plain Opened message.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Opened: ") + empty);
    }
};

// QTEST_MAIN creates a full application, since these tests build and show widgets.
QTEST_MAIN(TestOpenFile)
#include "test_open_file.moc"
