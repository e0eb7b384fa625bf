// SPDX-License-Identifier: GPL-3.0-or-later
// The copies start-up offers back: whose they are, what the list shows, and claiming one.
#include "documents/recovery_copies.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>


using namespace kavrel;
using namespace kavrel::test;

namespace {

// Gives `path` a modification time `seconds_ago` seconds before now.
void age(const QString& path, int seconds_ago)
{
    // Opening read-write gives setFileTime a handle. QVERIFY inside this void helper returns from
    // the helper only, so the calling test is marked failed but goes on with the file time
    // unchanged.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds_ago), QFileDevice::FileModificationTime));
}

// Keeps only file names, so comparisons do not depend on the temporary folder's path. The order is
// kept as find_recoverable_copies returned it, and that order is what the test checks.
QStringList names(const QList<RecoverableCopy>& copies)
{
    QStringList out;
    for (const RecoverableCopy& copy : copies)
        out << QFileInfo(copy.path).fileName();
    return out;
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies rows for the slot of the same
// name without that suffix, and that slot runs once per row.
class TestRecoveryCopies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A pid is read only from names shaped like recovery-<digits>-<digits> with a .txt or .md
    // ending; "recovery-4242-123456.txt" gives 4242. Each other row gives no pid.
    void recovery_copy_pid_reads_the_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("pid");
        QTest::newRow("nominal") << "recovery-4242-123456.txt" << qint64(4242);
        QTest::newRow("markdown") << "recovery-7-100000.md" << qint64(7);
        QTest::newRow("no random") << "recovery-4242.txt" << qint64(-1);
        QTest::newRow("other extension") << "recovery-4242-123456.markdown" << qint64(-1);
        QTest::newRow("letters for pid") << "recovery-abc-123456.txt" << qint64(-1);
        // The name begins like a recovery copy, but the extra suffix after .txt keeps it from
        // being read as one.
        QTest::newRow("temporary file") << "recovery-4242-123456.txt.99.00ab12.tmp~" << qint64(-1);
        QTest::newRow("failure copy") << "unsaved-untitled-20260101-101010.txt" << qint64(-1);
    }
    void recovery_copy_pid_reads_the_name()
    {
        QFETCH(QString, name);
        QFETCH(qint64, pid);
        // value_or(-1) lets the single qint64 column express "no pid" as -1.
        QCOMPARE(recovery_copy_pid(name).value_or(-1), pid);
    }

    // The rows accept unsaved-<name>-<date>-<time> with txt, md or markdown, the extension in
    // either case. They reject a damaged- prefix, another file in the folder, and a temporary file
    // that merely starts like a failure copy.
    void failure_copy_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("failure_copy");
        QTest::newRow("untitled") << "unsaved-untitled-20260101-101010.txt" << true;
        QTest::newRow("markdown, upper case") << "unsaved-Chapter-20260101-101010.MD" << true;
        QTest::newRow("markdown long") << "unsaved-notes-20260101-101010.markdown" << true;
        QTest::newRow("damaged original") << "damaged-notes-20260101-101010.txt" << false;
        QTest::newRow("preset") << "writer_mode.json" << false;
        QTest::newRow("temporary file") << "unsaved-a-20260101-101010.txt.9.00ab12.tmp~" << false;
    }
    void failure_copy_names()
    {
        QFETCH(QString, name);
        QFETCH(bool, failure_copy);
        QCOMPARE(is_failure_copy_name(name), failure_copy);
    }

    // The rows cover skipping blank and whitespace-only lines (CRLF included), trimming the line,
    // decoding UTF-8, and "(empty)" when no visible text exists.
    void first_line_shown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("first line") << QByteArray("Chapter one\nIt was late.") << "Chapter one";
        QTest::newRow("blank lines and spaces skipped") << QByteArray("\r\n  \n\t  Opening  \r\nrest") << "Opening";
        QTest::newRow("tamil") << QByteArray("\n\xe0\xae\xa4\xe0\xae\xae\xe0\xae\xbf\xe0\xae\xb4\xe0\xaf\x8d text\n")
                               << QString::fromUtf8("தமிழ் text");
        QTest::newRow("empty") << QByteArray() << "(empty)";
        QTest::newRow("only whitespace") << QByteArray(" \n\n\t") << "(empty)";
        // 70 letters exceed the limit, so the expected text is one letter short of
        // RECOVERY_FIRST_LINE_MAX_CHARS plus an ellipsis, making the cut line exactly the limit
        // long.
        QTest::newRow("long line cut")
            << QByteArray(70, 'a') << QString(RECOVERY_FIRST_LINE_MAX_CHARS - 1, QLatin1Char('a')) + QStringLiteral("…");
    }
    void first_line_shown()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        QCOMPARE(recovery_first_line(bytes), line);
    }

    // Only copies whose window no longer runs are offered: a recovery copy by the pid in its
    // name, a failure copy by the running window that lists it; anything else in the folder is
    // never offered.
    void finds_the_copies_of_windows_that_no_longer_run()
    {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        // This process's own recovery copy must be left out even though its process runs, so the
        // own pid is passed separately.
        const qint64 own = QCoreApplication::applicationPid();
        // These numbers act as pids only through the callback below; no real process is needed for
        // them.
        const qint64 running = 1111, gone = 2222;
        write_bytes(dir.filePath(QStringLiteral("recovery-1111-100001.txt")), "of a running window");
        write_bytes(dir.filePath(QStringLiteral("recovery-2222-100002.txt")), "old chapter\n");
        write_bytes(dir.filePath(QStringLiteral("recovery-%1-100003.txt").arg(own)), "this window's own");
        // A failure copy's name carries no pid, so its owner comes only from the lists written by
        // note_window_copy below.
        write_bytes(dir.filePath(QStringLiteral("unsaved-kept-20260101-101010.txt")), "kept by running");
        write_bytes(dir.filePath(QStringLiteral("unsaved-left-20260101-101011.md")), "left behind");
        write_bytes(dir.filePath(QStringLiteral("writer_mode.json")), "{}");
        write_bytes(dir.filePath(QStringLiteral("damaged-a-20260101-101010.txt")), "original");
        // This temporary file starts with a dead pid's recovery prefix and still must never be
        // offered.
        write_bytes(dir.filePath(QStringLiteral("recovery-2222-100009.txt.2222.00ab12.tmp~")), "half");
        note_window_copy(folder.path(), running, dir.filePath(QStringLiteral("unsaved-kept-20260101-101010.txt")));
        note_window_copy(folder.path(), gone, dir.filePath(QStringLiteral("unsaved-left-20260101-101011.md")));
        // The 120-seconds-old failure copy is expected before the 60-seconds-old recovery copy, so
        // the list runs oldest first.
        age(dir.filePath(QStringLiteral("recovery-2222-100002.txt")), 60);
        age(dir.filePath(QStringLiteral("unsaved-left-20260101-101011.md")), 120);

        // The lambda decides which pids run: only 1111 does. So 2222's copy and the failure copy
        // listed by 2222 are found, while 1111's copies stay hidden.
        const QList<RecoverableCopy> copies =
            find_recoverable_copies(folder.path(), own, [&](qint64 pid) { return pid == running; });
        QCOMPARE(names(copies), (QStringList{"unsaved-left-20260101-101011.md", "recovery-2222-100002.txt"}));
        QCOMPARE(copies[1].first_line, QStringLiteral("old chapter"));
        QVERIFY(recovery_list_entry(copies[1]).endsWith(QStringLiteral(" — old chapter")));
    }

    // The window lock tells a running window from a dead one: a lock of this live process is
    // running, a lock whose process has exited is taken over and removed with its list, and no
    // lock at all means no window.
    void window_is_running_by_its_lock()
    {
        QTemporaryDir folder;
        const qint64 own = QCoreApplication::applicationPid();
        // The lock's folder must exist before tryLock can create the lock file in it.
        QVERIFY(QDir().mkpath(QDir(folder.path()).filePath(QStringLiteral("locks"))));
        QLockFile mine(window_lock_path(folder.path(), own));
        // tryLock(0) takes the lock without waiting. Holding it through the check is what makes
        // this pid count as running.
        QVERIFY(mine.tryLock(0));
        QVERIFY(window_is_running(folder.path(), own));

        // A real process that has ended leaves its lock behind.
        qint64 dead_pid = 0;
        {
            QProcess child;
            // A shell that exits at once yields a pid whose process has ended before its lock is
            // written.
            child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
            QVERIFY(child.waitForStarted());
            dead_pid = child.processId();
            QVERIFY(child.waitForFinished());
        }
        // The lines hold the pid, an application name and this machine's host name, so the file
        // reads as a lock left by the ended process here.
        write_bytes(window_lock_path(folder.path(), dead_pid),
                    QByteArray::number(dead_pid) + "\nkavrel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        note_window_copy(folder.path(), dead_pid, QStringLiteral("unsaved-x-20260101-101010.txt"));
        // The check itself removes the stale lock and that window's copies list, as the next two
        // lines verify.
        QVERIFY(!window_is_running(folder.path(), dead_pid));
        QVERIFY(!QFileInfo::exists(window_lock_path(folder.path(), dead_pid)));
        QVERIFY(!QFileInfo::exists(window_copies_path(folder.path(), dead_pid)));

        // No lock exists for 3333, so it counts as not running without any takeover.
        QVERIFY(!window_is_running(folder.path(), 3333));
    }

    void claiming_renames_the_copy_to_this_process()
    {
        QTemporaryDir folder;
        const QString copy = QDir(folder.path()).filePath(QStringLiteral("unsaved-untitled-20260101-101010.txt"));
        write_bytes(copy, "text kept");
        // Claiming moves the failure copy to a recovery copy name carrying the given pid, keeping
        // its bytes.
        const std::optional<QString> claimed = claim_recovery_copy(copy, folder.path(), 4242);
        QVERIFY(claimed);
        QCOMPARE(recovery_copy_pid(QFileInfo(*claimed).fileName()).value_or(-1), qint64(4242));
        QCOMPARE(read_bytes(*claimed), QByteArray("text kept"));
        QVERIFY(!QFileInfo::exists(copy));
        // The old path is gone, so a second claim of it yields no result.
        QVERIFY(!claim_recovery_copy(copy, folder.path(), 4242));
    }
};

// The tests need only a core application, without a GUI.
QTEST_GUILESS_MAIN(TestRecoveryCopies)
#include "test_recovery_copies.moc"
