// SPDX-License-Identifier: GPL-3.0-or-later
// The pure parts of autosave and the document lock: lock keys and places, the autosave log's
// lines and quoted forms, recovery and failure copy names, emptying the recovery folder, the
// watchdog's thresholds and the texts shown to the user.
#include "documents/autosave_files.h"
#include "documents/autosave_log.h"
#include "documents/document_lock.h"
#include "platform/file_error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace kavrel;

namespace {

// Creates any missing parent folders and then writes the bytes; a failed open or a short write
// aborts the whole run through qFatal, so no later check runs against a fixture that is not there.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("could not write %s", qPrintable(path));
}

// Gives an empty array when the file cannot be opened, so a missing log shows up in the callers as
// a wrong line count rather than as an exception.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Matches one autosave log line: a bracketed date and time to the second, a bracketed pid captured
// as group 1, and the message captured as group 2. It is anchored at both ends, so a line that
// holds pieces of two messages fails to match.
const QRegularExpression kLogLine(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[pid (\d+)\] (.*)$)"));

} // namespace

// Qt Test case for the parts of autosave and the document lock that can be checked without a
// window; each slot ending in _data feeds its rows to the slot of the same name without that
// suffix.
class TestAutosaveFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- Document lock ------------------------------------------------------------------

    void lock_key_is_the_head_of_the_sha256_of_the_path()
    {
        const QString path = QStringLiteral("/home/user/notes.txt");
        // The expected key is built independently: the SHA-256 of the path's UTF-8 bytes,
        // hex-encoded in lower case, then cut to its first 16 characters.
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
        QCOMPARE(document_lock_key(path), expected);
        QCOMPARE(document_lock_key(path).size(), 16);
        // Sixteen lower-case hex characters carry the first 64 bits of the hash.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(document_lock_key(path)).hasMatch());
        // UTF-8 bytes of the path, not Latin-1 or UTF-16.
        QCOMPARE(document_lock_key(QStringLiteral("/t/தமிழ்.txt")),
                 QString::fromLatin1(QCryptographicHash::hash(QStringLiteral("/t/தமிழ்.txt").toUtf8(),
                                                              QCryptographicHash::Sha256)
                                         .toHex()
                                         .left(16)));
        // Even the empty path is hashed rather than refused, and it gives a fixed key.
        QCOMPARE(document_lock_key(QStringLiteral("")), QStringLiteral("e3b0c44298fc1c14"));
    }

    // Each row gives two paths and whether they must map to the same lock file. Home is /home/u
    // and the working folder is /w in the test below, so "a/b.txt" resolves to /w/a/b.txt and
    // "~/b.txt" resolves to /home/u/b.txt.
    void lock_path_depends_only_on_the_normalised_path_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("shared");
        QTest::newRow("repeated separator") << "/w/a/b.txt" << "/w/a//b.txt" << true;
        QTest::newRow("dot component") << "/w/a/b.txt" << "/w/a/./b.txt" << true;
        QTest::newRow("relative to the working folder") << "/w/a/b.txt" << "a/b.txt" << true;
        QTest::newRow("home") << "/home/u/b.txt" << "~/b.txt" << true;
        // ".." is not folded, so /w/a/../a/b.txt gets its own lock even though it names the same
        // file. Letter case is not folded either.
        QTest::newRow("dot-dot kept") << "/w/a/b.txt" << "/w/a/../a/b.txt" << false;
        QTest::newRow("letter case kept") << "/w/a/b.txt" << "/w/a/B.txt" << false;
        QTest::newRow("other file") << "/w/a/b.txt" << "/w/a/c.txt" << false;
    }

    void lock_path_depends_only_on_the_normalised_path()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, shared);
        QTemporaryDir data;
        // The arguments are, in order, the data folder, the document path, the home folder and the
        // working folder.
        const QString a = document_lock_file_path(data.path(), first, QStringLiteral("/home/u"), QStringLiteral("/w"));
        const QString b = document_lock_file_path(data.path(), second, QStringLiteral("/home/u"), QStringLiteral("/w"));
        QCOMPARE(a == b, shared);
        // Every lock file sits in a "locks" folder directly under the data folder.
        QCOMPARE(QFileInfo(a).absolutePath(), QDir(data.path()).filePath(QStringLiteral("locks")));
        QVERIFY(QFileInfo(a).fileName().startsWith(QLatin1String("doc-")));
        QVERIFY(QFileInfo(a).fileName().endsWith(QLatin1String(".lock")));
        // Every row's first path is already absolute and normalised, so its lock name is simply
        // doc-, the key of that path in native separators, and .lock.
        QCOMPARE(QFileInfo(a).fileName(),
                 QStringLiteral("doc-%1.lock").arg(document_lock_key(QDir::toNativeSeparators(first))));
    }

    void lock_path_creates_its_folder_or_throws()
    {
        QTemporaryDir home;
        // Missing parents are created.
        const QString nested = QDir(home.path()).filePath(QStringLiteral("Documents/Kavrel"));
        // The returned path is ignored; only the side effect is checked, which is that the locks
        // folder gets made under two missing parent levels.
        document_lock_file_path(nested, QStringLiteral("/w/b.txt"), home.path(), home.path());
        QVERIFY(QFileInfo(nested + QStringLiteral("/locks")).isDir());

        // A file where the folder should be: no lock place, said by FileError.
        const QString blocked = QDir(home.path()).filePath(QStringLiteral("blocked"));
        // A plain file placed where the data folder should be makes folder creation fail, and this
        // must surface as FileError rather than as a path that cannot be written.
        touch(blocked);
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 document_lock_file_path(blocked, QStringLiteral("/w/b.txt"), home.path(), home.path()));
        // An empty document path is refused with FileError even when the folder can be made.
        QVERIFY_THROWS_EXCEPTION(FileError, document_lock_file_path(nested, QString(), home.path(), home.path()));
    }

    void already_open_text_names_the_owner_when_known()
    {
        // This ending is shared by both variants. It begins with the full stop that closes the
        // first sentence, so only the owner clause differs between them.
        const QString tail = QStringLiteral(
            ".\n\nAuto-save is off in this window, so it cannot overwrite the other one in the background. Your typing "
            "is still kept in a recovery copy on every auto-save tick.\n\nSaving here yourself will still overwrite "
            "whatever the other window has written.");
        // A known pid is added in parentheses; with nullopt the whole clause is left out.
        QCOMPARE(document_open_elsewhere_text(QStringLiteral("notes.md"), 4242),
                 QStringLiteral("notes.md is already open in another Kavrel window (process 4242)") + tail);
        QCOMPARE(document_open_elsewhere_text(QStringLiteral("notes.md"), std::nullopt),
                 QStringLiteral("notes.md is already open in another Kavrel window") + tail);
    }

    // --- Autosave log -------------------------------------------------------------------

    void quoted_path_data()
    {
        // Each row gives a raw path and its log form. Single quotes are the default delimiter.
        // Double quotes are used when the path holds a single quote but no double quote. When it
        // holds both, single quotes are kept and the inner single quote is escaped with a
        // backslash. Backslashes are doubled in every form.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/home/u/notes.txt" << "'/home/u/notes.txt'";
        QTest::newRow("backslashes doubled") << "C:\\Users\\u\\a.txt" << "'C:\\\\Users\\\\u\\\\a.txt'";
        QTest::newRow("single quote: double quotes") << "/u/it's.txt" << "\"/u/it's.txt\"";
        QTest::newRow("quote and backslash") << "C:\\it's\\a.txt" << "\"C:\\\\it's\\\\a.txt\"";
        QTest::newRow("both quotes: escaped single quote") << "/u/it's \"x\".txt" << "'/u/it\\'s \"x\".txt'";
        QTest::newRow("double quote only") << "/u/\"x\".txt" << "'/u/\"x\".txt'";
        // Tab, newline and carriage return get their short escapes. The other control characters,
        // including 0x7f and the C1 character 0x9b, become \x followed by two hex digits.
        QTest::newRow("control characters")
            << QStringLiteral("/u/a\tb\nc\rd") + QChar(0x01) + QChar(0x7f) + QChar(0x9b)
            << "'/u/a\\tb\\nc\\rd\\x01\\x7f\\x9b'";
        // Non-ASCII letters pass through unescaped.
        QTest::newRow("Tamil kept") << "/u/தமிழ்.txt" << "'/u/தமிழ்.txt'";
    }

    void quoted_path()
    {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        QCOMPARE(quote_path_for_log(path), quoted);
    }

    void log_line_format_and_messages()
    {
        // Each field is zero-padded, so 9:05:03 on 7 March prints as 2025-03-07 09:05:03, and
        // every line ends with one newline.
        const QDateTime at(QDate(2025, 3, 7), QTime(9, 5, 3));
        QCOMPARE(autosave_log_line(at, 123, QStringLiteral("hello")), QStringLiteral("[2025-03-07 09:05:03] [pid 123] hello\n"));
        QCOMPARE(autosave_log_line(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), 7, QStringLiteral("x")),
                 QStringLiteral("[2025-12-31 23:59:59] [pid 7] x\n"));

        // The path holds both a backslash and a single quote, so every message below shows it in
        // double quotes with its backslashes doubled.
        const std::optional<QString> path = QStringLiteral("C:\\it's\\a.txt");
        const FileError denied(FileError::Kind::PermissionDenied, QStringLiteral("Permission denied"),
                               QStringLiteral("/u/a.txt"));
        const FileError other(FileError::Kind::Other, QStringLiteral("Is a directory"));
        // An error is shown as its kind in lower case with hyphens, a colon, the message, and then
        // the quoted path when the error carries one.
        QCOMPARE(quote_error_for_log(denied), QStringLiteral("permission-denied: Permission denied '/u/a.txt'"));
        QCOMPARE(quote_error_for_log(other), QStringLiteral("other: Is a directory"));
        // Messages that carry a path append two spaces, then path= and the quoted form.
        QCOMPARE(autosave_superseded_log_message(path),
                 QStringLiteral("SUPERSEDED: autosave snapshot dropped, newer save won.  path=\"C:\\\\it's\\\\a.txt\""));
        QCOMPARE(autosave_failed_log_message(other, path),
                 QStringLiteral("FAIL: other: Is a directory  path=\"C:\\\\it's\\\\a.txt\""));
        QCOMPARE(failure_copy_log_message(QStringLiteral("/d/unsaved-a-20250307-090503.txt")),
                 QStringLiteral("FAILURE COPY: kept text at /d/unsaved-a-20250307-090503.txt"));
        QCOMPARE(failure_copy_failed_log_message(other), QStringLiteral("FAILURE COPY FAILED: other: Is a directory"));
        // 600.4 seconds is shown as the whole number 600.
        QCOMPARE(watchdog_log_message(600.4, 600, QStringLiteral("/u/a.txt")),
                 QStringLiteral("WATCHDOG: autosave thread hung for 600s (threshold 600s). Generation invalidated. "
                                "path='/u/a.txt'"));
        // Halves go to the even neighbour.
        QVERIFY(watchdog_log_message(240.5, 240, std::nullopt).contains(QLatin1String("hung for 240s")));
        // 241.5 goes up to 242 while 240.5 above went down to 240, so neither truncation nor
        // round-half-up passes both checks.
        QVERIFY(watchdog_log_message(241.5, 240, std::nullopt).contains(QLatin1String("hung for 242s")));
        QCOMPARE(document_lock_not_acquired_log_message(QStringLiteral("/u/a.txt")),
                 QStringLiteral("DOCUMENT LOCK: not acquired, another instance owns '/u/a.txt'; autosave will write a "
                                "recovery copy instead"));
        QCOMPARE(document_lock_not_acquired_after_save_as_log_message(QStringLiteral("/u/a.txt")),
                 QStringLiteral("DOCUMENT LOCK: not acquired after Save As, another instance owns '/u/a.txt'"));
        QCOMPARE(manual_save_without_ownership_log_message(QStringLiteral("/u/a.txt")),
                 QStringLiteral("DOCUMENT LOCK: manual save written without ownership; another instance may hold "
                                "newer content.  path='/u/a.txt'"));
        // The first boolean chooses keyed-on=grant over current_path, and the second chooses
        // lock=held over not-held. A missing route is printed as raised.
        QCOMPARE(sandbox_save_log_message(QStringLiteral("autosave"), QStringLiteral("qfile"), true, false, 3,
                                          QStringLiteral("/u/a.txt")),
                 QStringLiteral("SANDBOX SAVE: autosave route=qfile keyed-on=grant lock=not-held writes-since-grant=3 "
                                "path='/u/a.txt'"));
        QCOMPARE(sandbox_save_log_message(QStringLiteral("manual"), std::nullopt, false, true, 0, QStringLiteral("/a")),
                 QStringLiteral("SANDBOX SAVE: manual route=raised keyed-on=current_path lock=held writes-since-grant=0 "
                                "path='/a'"));
    }

    void log_writer_appends_whole_lines_and_never_fails()
    {
        QTemporaryDir dir;
        // The settings subfolder does not exist yet, so the first write has to create it.
        const QString log = dir.filePath(QStringLiteral("settings/kavrel_autosave_2025-03-07.log"));
        write_autosave_log(log, QStringLiteral("first"));
        write_autosave_log(log, QStringLiteral("second தமிழ் 'q'"));
        // Two lines, each ending in a newline, split into three parts with the last one empty.
        // This shows that each write adds exactly one line and nothing else.
        const QList<QByteArray> lines = read_all(log).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].isEmpty());
        const QRegularExpressionMatch first = kLogLine.match(QString::fromUtf8(lines[0]));
        QVERIFY(first.hasMatch());
        // The pid in the line is the pid of the process that wrote it.
        QCOMPARE(first.captured(1).toLongLong(), QCoreApplication::applicationPid());
        QCOMPARE(first.captured(2), QStringLiteral("first"));
        // Non-ASCII text and single quotes in a message are written unchanged as UTF-8, not quoted
        // the way paths are.
        QCOMPARE(kLogLine.match(QString::fromUtf8(lines[1])).captured(2), QStringLiteral("second தமிழ் 'q'"));

        // A folder in the log's place, a folder that cannot be made: skipped without a sound.
        QDir().mkpath(dir.filePath(QStringLiteral("taken.log")));
        // These writes must simply return; the test fails if an exception or a crash escapes
        // either call.
        write_autosave_log(dir.filePath(QStringLiteral("taken.log")), QStringLiteral("lost"));
        touch(dir.filePath(QStringLiteral("file")));
        write_autosave_log(dir.filePath(QStringLiteral("file/sub/x.log")), QStringLiteral("lost"));
        // The folder standing where the log should be is left untouched.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken.log"))).isDir());
    }

    void log_lines_from_many_threads_never_interleave()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("threads.log"));
        constexpr int threads = 6;
        constexpr int lines_each = 150;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&log, t] {
                // Each thread's 1500-character body is one repeated letter, 'a' for thread 0, 'b'
                // for thread 1 and so on, so any mixing of two lines shows up as a broken match or
                // a wrong letter.
                const QString body(1500, QChar(u'a' + t));
                for (int i = 0; i < lines_each; ++i)
                    write_autosave_log(log, QStringLiteral("t%1 n%2 %3").arg(t).arg(i).arg(body));
            });
        }
        for (std::thread& w : writers)
            w.join();
        QList<QByteArray> lines = read_all(log).split('\n');
        // The text must end with a newline, and 6 threads × 150 lines must give 900 lines.
        QVERIFY(lines.takeLast().isEmpty());
        QCOMPARE(lines.size(), threads * lines_each);
        QList<int> seen(threads, 0);
        for (const QByteArray& line : lines) {
            const QRegularExpressionMatch m = kLogLine.match(QString::fromUtf8(line));
            QVERIFY2(m.hasMatch(), line.left(80).constData());
            const QStringList parts = m.captured(2).split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 3);
            // The thread number comes from a token such as "t3" with its leading 't' dropped.
            const int t = parts[0].mid(1).toInt();
            QCOMPARE(parts[1], QStringLiteral("n%1").arg(seen[t]++)); // each thread's lines in its own order
            QCOMPARE(parts[2], QString(1500, QChar(u'a' + t)));
        }
    }

    // --- Recovery and failure copies ----------------------------------------------------

    void recovery_names()
    {
        // A name is recovery-, the pid, a hyphen, the random number, then .txt.
        QCOMPARE(recovery_file_name(4321, 100000), QStringLiteral("recovery-4321-100000.txt"));
        QCOMPARE(recovery_file_name(1, 999999), QStringLiteral("recovery-1-999999.txt"));
        // 2000 draws check that every number stays within the six-digit range 100000 to 999999.
        for (int i = 0; i < 2000; ++i) {
            const int r = random_recovery_number();
            QVERIFY(r >= 100000 && r <= 999999);
        }
    }

    // Each row maps a document path to its failure copy name at 2025-03-07 09:05:03: unsaved-, the
    // base name, a compact timestamp, then the extension.
    void failure_copy_name_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // With no document, the base name is "untitled".
        QTest::newRow("untitled") << QString() << "unsaved-untitled-20250307-090503.txt";
        QTest::newRow("txt") << "/u/notes.txt" << "unsaved-notes-20250307-090503.txt";
        // A .md extension is kept with its letter case, and a name with several dots loses only
        // its last extension.
        QTest::newRow("md case kept") << "/u/Plan.MD" << "unsaved-Plan-20250307-090503.MD";
        QTest::newRow("markdown") << "/u/a.b.markdown" << "unsaved-a.b-20250307-090503.markdown";
        // Only the last extension is split off. .txt, .md and .markdown are reused; any other one,
        // such as .log or .gz, is dropped and .txt is used instead.
        QTest::newRow("other extension") << "/u/notes.log" << "unsaved-notes-20250307-090503.txt";
        QTest::newRow("last extension only") << "/u/archive.tar.gz" << "unsaved-archive.tar-20250307-090503.txt";
        QTest::newRow("no extension") << "/u/README" << "unsaved-README-20250307-090503.txt";
        // A leading dot belongs to the name, not to an extension, and a trailing dot stays in the
        // base name with .txt added.
        QTest::newRow("leading dot") << "/u/.notes" << "unsaved-.notes-20250307-090503.txt";
        QTest::newRow("trailing dot") << "/u/notes." << "unsaved-notes.-20250307-090503.txt";
        QTest::newRow("Tamil") << "/u/கதை.md" << "unsaved-கதை-20250307-090503.md";
    }

    void failure_copy_name()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        // An empty row path is passed as nullopt, which is the untitled case.
        const std::optional<QString> document = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        const QDateTime time(QDate(2025, 3, 7), QTime(9, 5, 3));
        QCOMPARE(kavrel::failure_copy_name(document, time), name);
        // A damaged file's kept original is named the same way under its own prefix.
        if (document)
            QCOMPARE(kavrel::damaged_original_name(*document, time), QString(name).replace(0, 7, QStringLiteral("damaged")));
    }

    void emptying_the_recovery_folder_keeps_the_own_copy_and_other_files()
    {
        QTemporaryDir dir;
        // These must go: files directly in the folder whose names start with recovery- and end in
        // .txt or .md, even "recovery-.txt", which has no numbers.
        const QStringList doomed{QStringLiteral("recovery-1-100000.txt"), QStringLiteral("recovery-2-200000.md"),
                                 QStringLiteral("recovery-.txt")};
        // These must stay: the window's own copy, a failure copy, an unrelated file, an upper-case
        // prefix, a further extension, text before the prefix, and a matching name inside a
        // subfolder.
        const QStringList kept{QStringLiteral("recovery-3-300000.txt"), // the window's own
                               QStringLiteral("unsaved-notes-20250307-090503.txt"), QStringLiteral("writer_mode.json"),
                               QStringLiteral("Recovery-4-400000.txt"), QStringLiteral("recovery-5-500000.txt.bak"),
                               QStringLiteral("xrecovery-6.txt"), QStringLiteral("locks/recovery-7-700000.txt")};
        for (const QString& name : doomed + kept)
            touch(dir.filePath(name));
        // A folder with a matching name is neither deleted nor counted as an error.
        QDir().mkpath(dir.filePath(QStringLiteral("recovery-8-800000.txt"))); // a folder, not a file

        // The second argument names the copy to spare, given as a full path.
        const RecoveryFolderEmptying result =
            empty_recovery_folder(dir.path(), dir.filePath(QStringLiteral("recovery-3-300000.txt")));
        // The three doomed files are deleted, and no file fails to be removed.
        QCOMPARE(result.deleted, 3);
        QCOMPARE(result.errors, 0);
        for (const QString& name : doomed)
            QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("recovery-8-800000.txt"))).isDir());

        // Nothing left to delete.
        const RecoveryFolderEmptying again = empty_recovery_folder(dir.path(), std::nullopt);
        QCOMPARE(again.deleted, 1); // the own copy goes once nobody keeps it
        // A third call finds nothing left and reports zero.
        QCOMPARE(empty_recovery_folder(dir.path(), std::nullopt).deleted, 0);
    }

    // Each row maps the counts to a status text and a display time: 2000 ms on success, and 3000
    // ms once any file could not be removed.
    void emptied_messages_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("timeout");
        QTest::newRow("nothing") << 0 << 0 << "Recovery folder was already empty" << 2000;
        QTest::newRow("some") << 3 << 0 << "Recovery folder emptied (3 file(s) deleted)" << 2000;
        QTest::newRow("failures") << 2 << 1 << "Recovery folder: 2 file(s) deleted, 1 could not be removed" << 3000;
        // Failures alone choose the failure wording, even when nothing was deleted.
        QTest::newRow("only failures") << 0 << 2 << "Recovery folder: 0 file(s) deleted, 2 could not be removed" << 3000;
    }

    void emptied_messages()
    {
        QFETCH(int, deleted);
        QFETCH(int, errors);
        QFETCH(QString, text);
        QFETCH(int, timeout);
        // The braces build RecoveryFolderEmptying with deleted first and errors second.
        const TimedMessage message = recovery_folder_emptied_message({deleted, errors});
        QCOMPARE(message.text, text);
        QCOMPARE(message.timeout_ms, timeout);
    }

    // --- Watchdog and the failure box ---------------------------------------------------

    void watchdog_threshold_data()
    {
        QTest::addColumn<int>("minutes"); // -1: never set
        QTest::addColumn<double>("threshold");
        // The threshold is twice the interval in seconds, so 5 minutes gives 2 × 300 = 600. A
        // disabled interval (0) uses the 2-minute figure, and an unset one uses the 5-minute
        // figure.
        QTest::newRow("disabled") << 0 << 240.0;
        QTest::newRow("2 min") << 2 << 240.0;
        QTest::newRow("5 min") << 5 << 600.0;
        QTest::newRow("15 min") << 15 << 1800.0;
        QTest::newRow("30 min") << 30 << 3600.0;
        QTest::newRow("never set") << -1 << 600.0;
    }

    void watchdog_threshold()
    {
        QFETCH(int, minutes);
        QFETCH(double, threshold);
        // A negative row value becomes nullopt, which is the unset case.
        const std::optional<int> interval = minutes < 0 ? std::nullopt : std::optional<int>(minutes);
        QCOMPARE(autosave_watchdog_threshold_seconds(interval), threshold);
        const double start = 5000.0;
        // The watchdog is due from exactly threshold seconds after the start, and not one
        // millisecond earlier.
        QVERIFY(!autosave_watchdog_due(true, start, start + threshold - 0.001, interval));
        QVERIFY(autosave_watchdog_due(true, start, start + threshold, interval));
        QVERIFY(autosave_watchdog_due(true, start, start + threshold + 59, interval));
        // Nothing to watch: no autosave running, or no start time.
        QVERIFY(!autosave_watchdog_due(false, start, start + 10 * threshold, interval));
        // A start time of 0.0 counts as no start time, however much time has passed.
        QVERIFY(!autosave_watchdog_due(true, 0.0, start + 10 * threshold, interval));
    }

    void autosave_failure_texts()
    {
        // The head, lost and tail parts frame every message; only the reason line and the backup
        // line change.
        const QString head = QStringLiteral("Kavrel could not auto-save:\n/u/a.txt\n\n");
        const QString lost = QStringLiteral("\n\nYour changes are NOT saved to that file.\n\n");
        const QString tail = QStringLiteral("\n\nAuto-save is now off for this document until a save succeeds.");
        AutosaveFailureMessage m = autosave_failure_message(QStringLiteral("/u/a.txt"), false, false,
                                                            QStringLiteral("Is a directory"),
                                                            QStringLiteral("/d/unsaved-a-20250307-090503.txt"));
        // This is not a refusal (second argument false), so the raw error is quoted after "The
        // write failed with:" and the path of the kept copy is named.
        QCOMPARE(m.text, head + QStringLiteral("The write failed with:\nIs a directory") + lost
                             + QStringLiteral("A copy of the current text was kept here:\n/d/unsaved-a-20250307-090503.txt")
                             + tail);
        QVERIFY(!m.offer_save_as);

        m = autosave_failure_message(QStringLiteral("/u/a.txt"), true, false, QStringLiteral("Permission denied"),
                                     std::nullopt);
        // A refusal replaces the raw error with a plain sentence. With no failure copy, the user
        // is told to copy the text by hand.
        QCOMPARE(m.text, head + QStringLiteral("Permission to write this file was denied.") + lost
                             + QStringLiteral("Kavrel could not keep a backup copy either — copy your text elsewhere "
                                              "before closing this window.")
                             + tail);
        QVERIFY(!m.offer_save_as);

        // A refusal together with the sandbox flag explains that access can be restored, and Save
        // As is offered.
        m = autosave_failure_message(QStringLiteral("/u/a.txt"), true, true, QStringLiteral("Operation not permitted"),
                                     std::nullopt);
        QVERIFY(m.offer_save_as);
        QVERIFY(m.text.startsWith(head + QStringLiteral("macOS has withdrawn Kavrel's permission to write this file. "
                                                        "Choosing it again through Save As restores access.")));
        // A sandboxed failure that is no refusal is reported like any other.
        QVERIFY(!autosave_failure_message(QStringLiteral("/u/a.txt"), false, true, QStringLiteral("x"), std::nullopt)
                     .offer_save_as);
    }

    void empty_question_text()
    {
        // The confirmation text is fixed, including the line breaks that lay it out.
        QCOMPARE(empty_recovery_folder_question(),
                 QStringLiteral("This will permanently delete all recovery files\n(recovery-*.txt and recovery-*.md) "
                                "from the\nKavrel recovery folder.\n\nAny unsaved work stored there will be lost.\n\nIt "
                                "is recommended you do this periodically\nto keep the folder tidy.\n\nContinue?"));
    }
};

// Runs every slot without creating a GUI application.
QTEST_GUILESS_MAIN(TestAutosaveFiles)
#include "test_autosave_files.moc"
