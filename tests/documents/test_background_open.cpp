// SPDX-License-Identifier: GPL-3.0-or-later
// A large file named at start-up: the window shows that it is loading while a thread reads and
// decodes it, and ends as an ordinary open would have; closing meanwhile leaves nothing behind.
#include "analysis/status_counters.h"
#include "app/notepad.h"
#include "documents/background_load.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <numeric>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Tamil and English prose with CR LF line ends, just over `bytes` long.
QByteArray large_text(qsizetype bytes)
{
    // The repeated line mixes Tamil letters, which take several UTF-8 bytes each, with English,
    // and ends in CR LF, so files built from it read as UTF-8 with CRLF line ends.
    const QByteArray line = QStringLiteral("தமிழ் நாடு is a state of India. அது பெரியது! Is it?\r\n").toUtf8();
    // Integer division rounds down, so one more repeat is added to reach at least `bytes`: a
    // 60-byte line and 100 bytes asked give 100 / 60 + 1 = 2 repeats, 120 bytes.
    return line.repeated(bytes / line.size() + 1);
}

// Writes `bytes` to `name` in `dir`; returns the path.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // The path is worked out before writing but handed back only after the whole buffer is on
    // disk.
    const QString path = dir.filePath(name);
    QFile file(path);
    // A failed open or a short write yields an empty path, which every caller checks with QVERIFY
    // before going on.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The threads of this process (Linux); -1 where that cannot be told.
qsizetype thread_count()
{
    // Each running thread of the process appears as one subdirectory of /proc/self/task, so
    // counting entries other than . and .. gives the thread count.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // Where the directory is missing, both counts a test takes are -1 and compare equal, so the
    // thread checks then pass without measuring anything.
    return tasks.exists() ? tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() : -1;
}

// A settings file that remembers `path` as the last opened file.
QByteArray settings_remembering(const QString& path)
{
    // A JSON object with the single key; tests hand these bytes to WindowFixture::Settings before
    // the window starts.
    return QJsonDocument(QJsonObject{{QStringLiteral("last_opened_file"), path}}).toJson();
}

// The last opened file as the settings file at `settings_path` keeps it.
QString remembered_file(const QString& settings_path)
{
    QFile file(settings_path);
    // A missing settings file yields a placeholder sentence rather than an empty string, so a
    // comparison with any real path fails.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no settings file)");
    // A missing key or a non-string value gives an empty string through toString().
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("last_opened_file")).toString();
}

bool is_loading(const Notepad& w)
{
    // A background load shows itself in the title, so this check reads the title text rather than
    // any loader state.
    return w.windowTitle().contains(QStringLiteral("(loading…)"));
}

// What the user meets after an open: the text, the format state, the lock, the counters, the
// title, and that the editor takes input again.
struct Outcome {
    QString text;
    // Empty for an untitled document.
    std::optional<QString> path;
    QString encoding;
    bool bom;
    QString newline;
    bool owns_lock;
    // The counter label texts in the order words, sentences, characters, line, column, as of()
    // fills them.
    QStringList counters;
    QString title;
    bool modified;
    bool read_only;
    // The status bar's transient message at the moment of capture.
    QString status;

    // Reads every field at one moment, through NotepadProbe for the document state and counters
    // and through the window for text, title, flags and status; the braced list must follow the
    // field order above.
    static Outcome of(const Notepad& w)
    {
        const NotepadProbe probe(w);
        const StatusCounters& c = probe.counters();
        return {w.editor->documentText(),
                probe.document().current_path,
                probe.document().source_format().encoding,
                probe.document().source_format().had_bom,
                probe.document().source_format().newline,
                probe.document()._holds_document_lock(),
                {c.words_label->text(), c.sentences_label->text(), c.chars_label->text(), c.line_label->text(),
                 c.col_label->text()},
                w.windowTitle(),
                w.editor->document()->isModified(),
                w.editor->isReadOnly(),
                w.statusBar()->currentMessage()};
    }
    // The defaulted comparison checks every field, so one QCOMPARE shows a background open left
    // the window exactly as the ordinary open did.
    bool operator==(const Outcome&) const = default;
};

} // namespace

// Each slot builds its files in a fresh QTemporaryDir and drives either a WindowFixture or the
// loader functions directly; waits for a load to end poll for at most 20 seconds.
class TestBackgroundOpen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows give file bytes and whether a load with small pieces splits them: only the UTF-8 rows
    // without NUL or damage expect pieces, while the UTF-16, NUL and damaged rows come back whole.
    void pieces_hold_what_the_whole_file_gives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("in_pieces");

        const QByteArray tamil = QStringLiteral("தமிழ் நாடு, a line\n").toUtf8();
        QTest::newRow("utf-8, LF") << tamil.repeated(9) << true;
        QTest::newRow("utf-8, CR LF and lone CR")
            << QByteArray("one\r\ntwo\r\n") + tamil + QByteArray("three\rfour\r\n") << true;
        QTest::newRow("utf-8 with its mark") << QByteArray("\xEF\xBB\xBF") + tamil.repeated(3) << true;
        QTest::newRow("no line end at all") << QStringLiteral("ஒரே வரி without an end").toUtf8() << true;
        // The literal's nine UTF-16 units take 18 bytes, leaving out its terminator; they lie in
        // the host's byte order, which matches the FF FE mark on a little-endian machine.
        QTest::newRow("utf-16 with its mark")
            << QByteArray("\xFF\xFE") + QByteArray::fromRawData(reinterpret_cast<const char*>(u"line\nவரி\n"), 18)
            << false;
        // The explicit length keeps the NUL and what follows it; the plain C-string constructor
        // would stop at the NUL.
        QTest::newRow("utf-8 holding NUL") << QByteArray("a\nb\0c\n", 7) << false;
        // E0 AE is a three-byte lead and one continuation cut short, with good text after it, so
        // the damage sits inside the file rather than at its end.
        QTest::newRow("damaged utf-8") << tamil.repeated(4) + QByteArray("\xE0\xAE") + tamil << false;
    }

    void pieces_hold_what_the_whole_file_gives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, in_pieces);
        QTemporaryDir dir;
        const QString path = write_file(dir, QStringLiteral("f.txt"), bytes);
        QVERIFY(!path.isEmpty());
        // The whole-file load with default piece settings is the reference every other reading
        // here is compared with.
        const auto whole = load_text_document({path, dir.path(), dir.path(), false});
        LoadRequest request{path, dir.path(), dir.path(), false};
        // Seven bytes split even these short rows into several pieces, and boundaries fall inside
        // Tamil letters, so joined pieces can only equal the whole text if partial characters are
        // carried across a boundary.
        request.piece_bytes = 7; // pieces of a line or so each
        const auto pieced = load_text_document(request);
        QVERIFY(std::holds_alternative<LoadedDocument>(whole));
        QVERIFY(std::holds_alternative<LoadedDocument>(pieced));
        const LoadedDocument& w = std::get<LoadedDocument>(whole);
        const LoadedDocument& p = std::get<LoadedDocument>(pieced);

        // The result holds pieces exactly in the rows marked in_pieces.
        QCOMPARE(!p.pieces.empty(), in_pieces);
        // The first part stays in `text` and the rest follow in `pieces`, so text plus every piece
        // in order must equal the whole file's text.
        QString joined = p.text;
        for (const QString& piece : p.pieces)
            joined += piece;
        QCOMPARE(joined, w.text);
        QCOMPARE(p.encoding, w.encoding);
        QCOMPARE(p.had_bom, w.had_bom);
        QCOMPARE(p.newline, w.newline);
        // Only whether damage was found is compared here.
        QCOMPARE(p.damage.has_value(), w.damage.has_value());

        // Handed out as they are decoded: the same pieces, or (once the bytes turn out not to be
        // strict UTF-8) a whole text that makes those handed out before void.
        std::vector<QString> given;
        // With on_piece set, each piece is moved into the callback as it is decoded instead of
        // being kept in the result.
        request.on_piece = [&given](QString&& piece) { given.push_back(std::move(piece)); };
        const auto streamed = load_text_document(request);
        QVERIFY(std::holds_alternative<LoadedDocument>(streamed));
        const LoadedDocument& s = std::get<LoadedDocument>(streamed);
        // `streamed` tells whether the callback received the text, which must match in_pieces.
        QCOMPARE(s.streamed, in_pieces);
        QVERIFY(s.pieces.empty());
        if (in_pieces) {
            // Streamed text lives only in the pieces given to the callback, so the result's own
            // text is empty and those pieces summed must equal the whole text.
            QVERIFY(s.text.isEmpty());
            QCOMPARE(std::accumulate(given.begin(), given.end(), QString()), w.text);
        } else {
            // Here the whole text is in s.text; pieces already given to the callback, if any, are
            // not looked at.
            QCOMPARE(s.text, w.text);
        }
        QCOMPARE(s.newline, w.newline);
    }

    void large_initial_file_shows_loading_then_ends_as_an_ordinary_open()
    {
        // The file is one piece plus the load threshold in size, so it loads in the background and
        // spans more than one piece.
        QTemporaryDir dir;
        // Two pieces of UTF-8.
        const QString path = write_file(dir, QStringLiteral("large.txt"),
                                        large_text(BACKGROUND_LOAD_PIECE_BYTES + BACKGROUND_LOAD_MIN_BYTES));
        QVERIFY(!path.isEmpty());

        // Today's open, on the window's thread, as File › Open does it.
        Outcome ordinary;
        {
            // This fixture opens no file at start; _open_file_path runs the ordinary open on the
            // window's thread to record the reference, and the block ends that window before the
            // second fixture opens the same file.
            WindowFixture f;
            QVERIFY(NotepadProbe(*f.window)._open_file_path(path));
            ordinary = Outcome::of(*f.window);
            QCOMPARE(f.prompts->verdict(), QString());
        }
        QCOMPARE(ordinary.title, QStringLiteral("large.txt - Kavrel"));
        // CRLF because large_text ends every line with CR LF.
        QCOMPARE(ordinary.newline, QStringLiteral("CRLF"));
        QVERIFY(ordinary.owns_lock);

        // Naming the file to the fixture opens it at start-up, which for a file this large starts
        // a background load.
        WindowFixture f(path);
        Notepad& w = *f.window;
        // Checked right after the fixture is built, while the load is in flight: title and status
        // say so, and the editor is empty and read-only.
        QCOMPARE(w.windowTitle(), QStringLiteral("large.txt (loading…) - Kavrel"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Loading %1…").arg(path));
        QVERIFY(w.editor->isReadOnly());
        QVERIFY(w.editor->documentText().isEmpty());

        // Polls, processing events, until the title drops its loading marker, for at most 20
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!w.windowTitle().contains(QStringLiteral("loading")), 20000);
        // Every field of Outcome must match the ordinary open, lock, counters and modified flag
        // included.
        QCOMPARE(Outcome::of(w), ordinary);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void damaged_text_after_shown_pieces_ends_as_the_ordinary_open()
    {
        QTemporaryDir dir;
        // Two full pieces of good text come before the damaged bytes, so pieces can be shown
        // before the damage is reached.
        const QString path =
            write_file(dir, QStringLiteral("damaged.txt"),
                       large_text(2 * BACKGROUND_LOAD_PIECE_BYTES) + QByteArray("broken \xE0\xAE here\r\n"));
        QVERIFY(!path.isEmpty());
        Outcome ordinary;
        {
            WindowFixture f;
            QVERIFY(NotepadProbe(*f.window)._open_file_path(path));
            ordinary = Outcome::of(*f.window);
        }
        // The editor shows each CR LF as a single line feed and the cut E0 AE as one U+FFFD.
        QVERIFY(ordinary.text.endsWith(QStringLiteral("broken \uFFFD here\n")));

        WindowFixture f(path);
        Notepad& w = *f.window;
        // The spy exists before the wait starts, so every pieces_ready delivered while waiting is
        // recorded.
        QSignalSpy pieces(NotepadProbe(w).background_open(), &BackgroundLoad::pieces_ready);
        QTRY_VERIFY_WITH_TIMEOUT(!is_loading(w), 20000);
        QVERIFY(!pieces.isEmpty()); // the good pieces were shown before the damage was found
        // After the damage is found the window ends as the ordinary open did, with the Damaged
        // Text warning as the last prompt.
        QCOMPARE(Outcome::of(w), ordinary);
        QCOMPARE(f.prompts->last().title, QStringLiteral("Damaged Text"));
    }

    void last_session_file_loads_in_the_background_data()
    {
        QTest::addColumn<bool>("launch_file_gone");
        QTest::addColumn<QString>("status_after"); // %1: the file's path

        // Without a launch file the remembered file opens with no status message; with a missing
        // launch file the status names the remembered file instead.
        QTest::newRow("reopened at start, silently") << false << QString();
        QTest::newRow("the fallback of a launch's file that is gone")
            << true << QStringLiteral("Opened last session file: %1");
    }

    void last_session_file_loads_in_the_background()
    {
        QFETCH(bool, launch_file_gone);
        QFETCH(QString, status_after);
        QTemporaryDir dir;
        // Line feeds only: saving writes the file back as it was, and no conversion is announced.
        const QByteArray bytes =
            large_text(BACKGROUND_LOAD_PIECE_BYTES + BACKGROUND_LOAD_MIN_BYTES).replace("\r\n", "\n");
        const QString path = write_file(dir, QStringLiteral("large.txt"), bytes);
        QVERIFY(!path.isEmpty());
        // A path in the temporary folder that was never written, so the launch file is missing.
        const std::optional<QString> launch_file =
            launch_file_gone ? std::optional(dir.filePath(QStringLiteral("gone.txt"))) : std::nullopt;

        // The settings remember the large file; a launch file, when given, is the one tried first.
        WindowFixture f(WindowFixture::Settings{settings_remembering(path)}, {}, launch_file);
        Notepad& w = *f.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("large.txt (loading…) - Kavrel"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Loading %1…").arg(path));
        QVERIFY(w.editor->isReadOnly());

        QTRY_VERIFY_WITH_TIMEOUT(!is_loading(w), 20000);
        QCOMPARE(NotepadProbe(w).document().current_path, path);
        // The editor text equals the file's bytes read as UTF-8, because the file has only LF line
        // ends.
        QCOMPARE(w.editor->documentText(), QString::fromUtf8(bytes));
        QCOMPARE(w.windowTitle(), QStringLiteral("large.txt - Kavrel"));
        QVERIFY(!w.editor->isReadOnly());
        QVERIFY(NotepadProbe(w).document()._holds_document_lock());
        QCOMPARE(w.statusBar()->currentMessage(), status_after.isEmpty() ? QString() : status_after.arg(path));
        QStringList titles;
        for (const auto& record : f.prompts->records())
            titles << record.title;
        // A missing launch file raises exactly one File Not Found prompt and nothing else.
        QCOMPARE(titles, launch_file_gone ? QStringList{QStringLiteral("File Not Found")} : QStringList{});
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // While a file loads, the Edit, Markdown and File menus offer only what leaves the document
    // alone: a command added later that edits, saves or exports is off too, unless it says so.
    void menus_offer_only_what_leaves_a_loading_document_alone()
    {
        QTemporaryDir dir;
        const QString path = write_file(dir, QStringLiteral("large.txt"),
                                        large_text(BACKGROUND_LOAD_PIECE_BYTES + BACKGROUND_LOAD_MIN_BYTES));
        QVERIFY(!path.isEmpty());
        WindowFixture f(path);
        Notepad& w = *f.window;
        QVERIFY(is_loading(w));

        // Object names of the commands allowed during a load; anything else enabled in these menus
        // is listed as a failure.
        const QStringList harmless{"new_act", "new_window_act", "open_act", "view_recovery_folder_act",
                                   "empty_recovery_act", "exit_act", "copy_act", "search_web_act",
                                   "select_all_act", "markdown_preview_act", "markdown_refresh_preview_act"};
        QStringList on;
        for (const QString& title : {QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Markdown")}) {
            QMenu* menu = nullptr;
            // The last top-level entry whose text matches is kept, and menu() gives its drop-down.
            for (QAction* entry : w.menuBar()->actions())
                menu = entry->text() == title ? entry->menu() : menu;
            QVERIFY2(menu, qPrintable(title));
            QList<QMenu*> menus{menu};
            // findChildren also reaches nested submenus, so their commands are checked as well.
            menus += menu->findChildren<QMenu*>();
            for (const QMenu* m : menus) {
                for (const QAction* command : m->actions()) {
                    // Separators and entries that only open a submenu carry no command of their
                    // own and are skipped.
                    if (!command->isSeparator() && !command->menu() && command->isEnabled()
                        && !harmless.contains(command->objectName()))
                        on << command->objectName();
                }
            }
        }
        // The failure message names each enabled command missing from the harmless list.
        QVERIFY2(on.isEmpty(), qPrintable(on.join(QLatin1Char(' '))));

        QTRY_VERIFY_WITH_TIMEOUT(!is_loading(w), 20000);
        // A sample of commands from the insert, edit, file and search groups must come back once
        // loading ends.
        for (QAction* command : {w.insert_table_act, w.undo_act, w.save_act, w.goto_act, w.replace_act})
            QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));
    }

    void nothing_changes_or_writes_the_document_while_it_loads()
    {
        QTemporaryDir dir;
        // Line feeds only: saving writes the file back as it was, and no conversion is announced.
        const QByteArray bytes =
            large_text(BACKGROUND_LOAD_PIECE_BYTES + BACKGROUND_LOAD_MIN_BYTES).replace("\r\n", "\n");
        const QString path = write_file(dir, QStringLiteral("large.txt"), bytes);
        QVERIFY(!path.isEmpty());

        WindowFixture f(path);
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QVERIFY(is_loading(w));
        // Commands that edit, save or insert; each must be off while loading and on again
        // afterwards.
        const QList<QAction*> changers = {w.save_act,         w.save_as_act,       w.undo_act,      w.redo_act,
                                          w.cut_act,          w.paste_act,         w.replace_act,   w.replace_all_act,
                                          w.time_date_act,    w.normalize_unicode_act, w.insert_h1_act,
                                          w.insert_table_act, w.insert_hyperlink_act};
        for (QAction* command : changers)
            QVERIFY2(!command->isEnabled(), qPrintable(command->objectName()));

        // Asked all the same, a save refuses without a dialog; typing and the plain paste are
        // turned away; an autosave tick writes no copy even of a document marked modified.
        QVERIFY(!w.save_file());
        // The save slots are called directly, past the disabled actions; both must fail and raise
        // no dialog.
        QVERIFY(!w.save_file_as());
        w.editor->setFocus();
        // Keys sent to the focused editor and a plain paste of clipboard text must both leave the
        // read-only editor empty.
        QTest::keyClicks(w.editor, QStringLiteral("typed"));
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        w.editor->paste_plain_text();
        QVERIFY(w.editor->documentText().isEmpty());
        // The modified flag is set by hand so the autosave has a reason to write, yet it keeps no
        // recovery copy.
        w.editor->document()->setModified(true);
        probe.autosaver()._autosave();
        QVERIFY(!probe.autosaver().recovery_path());
        // None of the refused attempts raised a prompt.
        QVERIFY(f.prompts->records().isEmpty());

        // Once the text is in, every command works again, and a save writes the file as it was.
        QTRY_VERIFY_WITH_TIMEOUT(!is_loading(w), 20000);
        for (QAction* command : changers)
            QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));
        QVERIFY(!w.editor->isReadOnly());
        // The loaded text replaces the document, so the modified flag set during loading is gone.
        QVERIFY(!w.editor->document()->isModified());
        QVERIFY(w.save_file());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Byte-for-byte equal, as the LF-only file needs no newline conversion on save.
        QVERIFY(saved.readAll() == bytes);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void closing_while_loading_asks_nothing_leaves_no_thread_and_keeps_the_last_file_data()
    {
        QTest::addColumn<bool>("named_at_launch");
        QTest::newRow("the launch's file loading") << true;
        QTest::newRow("the last session's file loading") << false;
    }

    void closing_while_loading_asks_nothing_leaves_no_thread_and_keeps_the_last_file()
    {
        QFETCH(bool, named_at_launch);
        QTemporaryDir dir;
        // Eight times the threshold is large enough that the window is closed while the load still
        // runs, which is_loading checks below.
        const QString large =
            write_file(dir, QStringLiteral("large.txt"), large_text(8 * BACKGROUND_LOAD_MIN_BYTES));
        // When the large file comes from the launch, the settings remember this previous file;
        // otherwise they already remember the large file, and either way that remembered path must
        // stay unchanged.
        const QString previous = write_file(dir, QStringLiteral("previous.txt"), "earlier\n");
        QVERIFY(!large.isEmpty() && !previous.isEmpty());
        // What the settings remember stays so: the file that was loading never became the document.
        const QString remembered = named_at_launch ? previous : large;
        // Taken before the window exists, so a loader thread left running after close would raise
        // the later count.
        const qsizetype threads_before = thread_count();

        WindowFixture f(WindowFixture::Settings{settings_remembering(remembered)}, {},
                        named_at_launch ? std::optional(large) : std::nullopt);
        Notepad& w = *f.window;
        // Shown so close() acts on a visible window, as a user's close would.
        w.show();
        QVERIFY(is_loading(w));
        // close() returns true with no prompt even though a load is in flight.
        QVERIFY(w.close());

        // Checked straight after close returns, before events run: the loader thread must already
        // be gone.
        QCOMPARE(thread_count(), threads_before);
        QCoreApplication::processEvents();
        QTest::qWait(50); // a result the load could still have sent would have arrived by now
        QVERIFY(f.prompts->records().isEmpty());
        // The loading file never became the document, so the window is back to untitled and empty.
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Kavrel"));
        QVERIFY(w.editor->documentText().isEmpty());
        QVERIFY(!NotepadProbe(w).document().current_path);
        // The settings file still names the path it held before the window opened.
        QCOMPARE(remembered_file(f.settings_path()), remembered);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void undecodable_large_file_cannot_be_opened_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("from the first byte") << QByteArray();
        // Good text for more than a piece first, which the window shows while the rest decodes.
        QTest::newRow("after good pieces") << large_text(2 * BACKGROUND_LOAD_PIECE_BYTES);
    }
    void undecodable_large_file_cannot_be_opened()
    {
        QFETCH(QByteArray, head);
        QTemporaryDir dir;
        // BACKGROUND_LOAD_MIN_BYTES + 100 bytes make the random tail alone large enough for a
        // background load.
        QByteArray tail(BACKGROUND_LOAD_MIN_BYTES + 100, Qt::Uninitialized);
        // A fixed seed gives the same bytes every run; fillRange writes whole 32-bit words into
        // the buffer.
        QRandomGenerator(23).fillRange(reinterpret_cast<quint32*>(tail.data()), tail.size() / 4);
        const QString path = write_file(dir, QStringLiteral("data.bin"), head + tail);
        QVERIFY(!path.isEmpty());

        WindowFixture f(path);
        Notepad& w = *f.window;
        QVERIFY(w.windowTitle().contains(QStringLiteral("loading")));
        // Waits until the single error prompt has been recorded.
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts->records().size(), 1, 20000);
        QCOMPARE(f.prompts->last().kind, QStringLiteral("critical"));
        QCOMPARE(f.prompts->last().title, QStringLiteral("Cannot Open File"));
        // The failed open leaves an untitled, editable, empty window and names the path in the
        // status bar.
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Kavrel"));
        QVERIFY(w.editor->documentText().isEmpty());
        QVERIFY(!w.editor->isReadOnly());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Could not open ") + path);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void destroying_a_load_stops_it_and_tells_no_one()
    {
        QTemporaryDir dir;
        const QString path =
            write_file(dir, QStringLiteral("large.txt"), large_text(4 * BACKGROUND_LOAD_MIN_BYTES));
        QVERIFY(!path.isEmpty());
        const qsizetype threads_before = thread_count();
        int finished = 0;
        {
            // start_if_large returns a load only for a regular file above the threshold; this one
            // is four times the threshold.
            std::unique_ptr<BackgroundLoad> load =
                BackgroundLoad::start_if_large({path, dir.path(), dir.path(), false});
            QVERIFY(load);
            // The lambda counts finished signals; destroying the load must keep any from arriving.
            connect(load.get(), &BackgroundLoad::finished, this, [&finished] { ++finished; });
        }
        // Leaving the block destroyed the load, whose thread must be gone by now.
        QCOMPARE(thread_count(), threads_before);
        // Events are processed for 50 ms, so a finished signal already queued would have been
        // delivered.
        QTest::qWait(50);
        QCOMPARE(finished, 0);

        // Below the threshold, or no regular file: no load; the caller opens the ordinary way.
        const QString small = dir.filePath(QStringLiteral("small.txt"));
        // Opening for writing creates an empty file, far below the threshold.
        QFile(small).open(QIODevice::WriteOnly);
        QVERIFY(!BackgroundLoad::start_if_large({small, dir.path(), dir.path(), false}));
        // A directory is no regular file, so no load starts.
        QVERIFY(!BackgroundLoad::start_if_large({dir.path(), dir.path(), dir.path(), false}));
    }
};

QTEST_MAIN(TestBackgroundOpen)
#include "test_background_open.moc"
