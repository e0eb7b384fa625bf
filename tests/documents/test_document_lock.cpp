// SPDX-License-Identifier: GPL-3.0-or-later
// The per-document lock between windows: a real second Kavrel process owning the file, then
// killed; several windows of this process reaching one file under other spellings; Save As
// onto a file owned elsewhere; an app data folder that cannot exist.
#include "app/notepad.h"
#include "documents/atomic_write.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "support/recording_desktop.h"
#include "window_reports.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

#include <csignal>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Suffix a window adds to its title while another window owns its file; the tests build expected
// titles as name, then this mark, then " - Kavrel", and the mark sits after the "*" of unsaved
// changes.
const QString SHARED_MARK = QStringLiteral(" (open in another window)");

// Gives a fixed marker in place of the content when the file cannot be opened, so an expected text
// compared against a missing file (as after the recovery copy is removed) fails with a readable
// value.
QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Creates the parent folders first, so callers can write into folders that do not exist yet; any
// open failure or short write aborts the whole test run through qFatal rather than leaving a
// half-built fixture.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("could not write %s", qPrintable(path));
}

// Inserting through a cursor at the document end is an ordinary edit, so the window's document
// becomes modified, which is what makes its title gain the "*" and gives autosave something to
// write.
void append_text(Notepad& w, const QString& text)
{
    QTextCursor cursor(w.editor->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

// Reads the whole log at the path the window's settings manager reports and keeps only the message
// part of each line, e.g. "[stamp] [pid 42] DOCUMENT LOCK: ..." yields "DOCUMENT LOCK: ...". Lines
// without that prefix, or an unreadable log, contribute nothing.
QStringList log_messages(const Notepad& w)
{
    QStringList out;
    static const QRegularExpression line(QStringLiteral(R"(^\[[^\]]+\] \[pid \d+\] (.*)$)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(read_bytes(NotepadProbe(w).preferences().manager().log_path())));
         it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// Expected text of the warning a window shows when it opens a file whose lock is held elsewhere;
// tests compare it character for character, so any wording change in the warning must be mirrored
// here.
QString already_open_text(const QString& name, qint64 pid)
{
    return QStringLiteral("%1 is already open in another Kavrel window (process %2).\n\nAuto-save is off in this window, "
                          "so it cannot overwrite the other one in the background. Your typing is still kept in a "
                          "recovery copy on every auto-save tick.\n\nSaving here yourself will still overwrite whatever "
                          "the other window has written.")
        .arg(name)
        .arg(pid);
}

// A window of this process in a shared home: every window made with one home shares the
// app data folder and therefore the document locks.
struct Window {
    // The prompts and desktop are created before the Notepad so the same objects handed to its
    // environment stay reachable by the test, which scripts answers and reads back the recorded
    // prompts.
    explicit Window(const QString& home)
        : prompts(std::make_shared<ScriptedPrompts>()), desktop(std::make_shared<RecordingDesktop>())
    {
        w = std::make_unique<Notepad>(std::nullopt, true, home_environment(home, prompts, desktop));
    }
    // Both operators forward to the owned Notepad, letting a test write second->save_file() or
    // pass *second where a Notepad& is wanted.
    Notepad* operator->() const { return w.get(); }
    Notepad& operator*() const { return *w; }

    std::shared_ptr<ScriptedPrompts> prompts;
    std::shared_ptr<RecordingDesktop> desktop;
    std::unique_ptr<Notepad> w;
};

// Titles of every prompt the window raised, in the order they were recorded, so a test can check
// both which prompts appeared and how many.
QStringList titles_of(const ScriptedPrompts& prompts)
{
    QStringList out;
    for (const auto& r : prompts.records())
        out << r.title;
    return out;
}

} // namespace

// Each slot builds its own temporary home, so no lock or log survives from one test into the next.
class TestDocumentLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_file_owned_by_another_kavrel_process()
    {
        QTemporaryDir home;
        // Native separators keep the spelling of the path the same for the child process argument,
        // the lock path and the expected log messages.
        const QString file = QDir::toNativeSeparators(QDir(home.path()).filePath(QStringLiteral("shared.txt")));
        write_bytes(file, "written by nobody yet");
        // Computed before the child starts so the test can poll the very lock file the child is
        // expected to create.
        const QString lock_path = DocumentState::_document_lock_path(file, home.path());

        // The real program, from a folder of its own so that its settings stay in the test's
        // temporary folders, opens the file first.
        QTemporaryDir program;
        // A private copy of the binary in its own folder keeps anything the program writes next to
        // itself inside the test's temporary folders.
        const QString binary = QDir(program.path()).filePath(QFileInfo(QStringLiteral(KAVREL_BINARY)).fileName());
        QVERIFY(QFile::copy(QStringLiteral(KAVREL_BINARY), binary));
        QProcess owner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing HOME at the test's home gives the child the same app data folder, and so the
        // same lock folder, as every Window built with home.path().
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        owner.setProcessEnvironment(env);
        owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner.setStandardOutputFile(QProcess::nullDevice());
        owner.start(binary, {file});
        QVERIFY2(owner.waitForStarted(30000), qPrintable(owner.errorString()));
        // If any check fails early, the guard SIGKILLs a still-running child so no orphaned
        // process keeps the lock or the file.
        const auto kill_owner = qScopeGuard([&] {
            if (owner.state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(owner.processId()), SIGKILL);
                owner.waitForFinished(10000);
            }
        });
        const qint64 owner_pid = owner.processId();
        // Reads the pid recorded inside the lock file; yields 0 while the file does not exist or
        // cannot be parsed, so the wait below keeps retrying until the child has written it.
        const auto recorded_pid = [&] {
            qint64 pid = 0;
            QString host;
            QString app;
            return QLockFile(lock_path).getLockInfo(&pid, &host, &app) ? pid : 0;
        };
        // Waiting until the lock names the child's pid guarantees the child owns the file before
        // this process tries to open it; otherwise the second window could win the race.
        QTRY_COMPARE_WITH_TIMEOUT(recorded_pid(), owner_pid, 60000);

        // This window opens the same file second: no owner, says so once, marks its title.
        Window second(home.path());
        QVERIFY(NotepadProbe(*second)._open_file_path(file));
        QVERIFY(!NotepadProbe(*second).document()._holds_document_lock());
        QCOMPARE(NotepadProbe(*second).document()._document_lock_owner_pid(), std::optional<qint64>(owner_pid));
        QCOMPARE(titles_of(*second.prompts), QStringList{QStringLiteral("Already Open")});
        QCOMPARE(second.prompts->last().kind, QStringLiteral("warning"));
        QCOMPARE(second.prompts->last().text, already_open_text(QStringLiteral("shared.txt"), owner_pid));
        QCOMPARE(second->windowTitle(), QStringLiteral("shared.txt") + SHARED_MARK + QStringLiteral(" - Kavrel"));
        QCOMPARE(log_messages(*second.w),
                 QStringList{QStringLiteral("DOCUMENT LOCK: not acquired, another instance owns '%1'; autosave will "
                                            "write a recovery copy instead")
                                 .arg(file)});

        // Its autosave writes a recovery copy and leaves the shared file alone.
        WindowReports recovered(NotepadProbe(*second.w).autosaver(), &Autosaver::_recovery_succeeded);
        WindowReports autosaved(NotepadProbe(*second.w).autosaver(), &Autosaver::_autosave_succeeded);
        append_text(*second.w, QStringLiteral(" + second window"));
        QCOMPARE(second->windowTitle(), QStringLiteral("shared.txt*") + SHARED_MARK + QStringLiteral(" - Kavrel"));
        // Triggers one autosave tick directly instead of waiting for the timer.
        NotepadProbe(*second).autosaver()._autosave();
        QVERIFY(recovered.wait());
        const QString copy = recovered.takeFirst().at(0).toString();
        QCOMPARE(read_bytes(copy), QByteArray("written by nobody yet + second window"));
        QCOMPARE(read_bytes(file), QByteArray("written by nobody yet"));
        // No direct autosave happened: a non-owner only writes recovery copies.
        QCOMPARE(autosaved.count(), 0);

        // Saving by hand still writes, logs the missing ownership and keeps the mark.
        QVERIFY(second->save_file());
        QCOMPARE(read_bytes(file), encode_text_for_disk(QStringLiteral("written by nobody yet + second window")));
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(log_messages(*second.w).last(),
                 QStringLiteral("DOCUMENT LOCK: manual save written without ownership; another instance may hold "
                                "newer content.  path='%1'")
                     .arg(file));
        QCOMPARE(second->windowTitle(), QStringLiteral("shared.txt") + SHARED_MARK + QStringLiteral(" - Kavrel"));

        // The owner dies without a chance to clean up; its lock file stays behind.
        ::kill(static_cast<pid_t>(owner_pid), SIGKILL);
        QVERIFY(owner.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(lock_path));

        // A third window opening the file takes the abandoned lock over, without a warning.
        Window third(home.path());
        QVERIFY(NotepadProbe(*third)._open_file_path(file));
        QVERIFY(NotepadProbe(*third).document()._holds_document_lock());
        QVERIFY(third.prompts->records().isEmpty());
        QCOMPARE(third->windowTitle(), QStringLiteral("shared.txt - Kavrel"));
        QCOMPARE(recorded_pid(), QCoreApplication::applicationPid());

        // The second window never retries: it stays a non-owner that writes recovery copies.
        append_text(*second.w, QStringLiteral("!"));
        NotepadProbe(*second).autosaver()._autosave();
        QVERIFY(recovered.wait());
        QVERIFY(!NotepadProbe(*second).document()._holds_document_lock());

        // Once the third closes, opening the file again makes the second its owner.
        QVERIFY(third->close());
        QVERIFY(!QFileInfo::exists(lock_path));
        // Reopening is the only point where the second window tries again; it succeeds silently,
        // so the prompt list still holds just the one earlier warning.
        QVERIFY(NotepadProbe(*second)._open_file_path(file));
        QVERIFY(NotepadProbe(*second).document()._holds_document_lock());
        QCOMPARE(second->windowTitle(), QStringLiteral("shared.txt - Kavrel"));
        QCOMPARE(titles_of(*second.prompts), QStringList{QStringLiteral("Already Open")});
        QCOMPARE(second.prompts->verdict(), QString());
        QCOMPARE(third.prompts->verdict(), QString());
    }

    // Rows where shared is true are spellings the program treats as the same file as "a/b.txt", so
    // the second window must be refused; rows with false are spellings it treats as a different
    // file, giving each window its own lock.
    void spellings_that_normalise_alike_share_one_lock_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("shared");
        QTest::newRow("same") << "a/b.txt" << true;
        QTest::newRow("repeated separator") << "a//b.txt" << true;
        QTest::newRow("dot component") << "a/./b.txt" << true;
        QTest::newRow("leading dot component") << "./a/b.txt" << true;
        QTest::newRow("symbolic link") << "link/b.txt" << false;
        QTest::newRow("dot-dot") << "a/../a/b.txt" << false;
    }

    void spellings_that_normalise_alike_share_one_lock()
    {
        QFETCH(QString, spelling);
        QFETCH(bool, shared);
        QTemporaryDir home;
        const QString root = home.path();
        // Writing the file also creates the folder "a" that the symbolic link below points at.
        write_bytes(QDir(root).filePath(QStringLiteral("a/b.txt")), "text");
        QVERIFY(QFile::link(QDir(root).filePath(QStringLiteral("a")), QDir(root).filePath(QStringLiteral("link"))));

        Window first(root);
        QVERIFY(NotepadProbe(*first)._open_file_path(QDir(root).filePath(QStringLiteral("a/b.txt"))));
        QVERIFY(NotepadProbe(*first).document()._holds_document_lock());
        Window other(root);
        // Joins the root and the row's spelling with a single slash, e.g. "a/./b.txt" becomes
        // root/a/./b.txt.
        QVERIFY(NotepadProbe(*other)._open_file_path(root + QLatin1Char('/') + spelling));
        QCOMPARE(NotepadProbe(*other).document()._holds_document_lock(), !shared);
        // A refused window warns exactly once; a window given its own lock warns not at all.
        QCOMPARE(other.prompts->records().size(), shared ? 1 : 0);
        if (shared)
            QCOMPARE(other.prompts->last().text,
                     already_open_text(QStringLiteral("b.txt"), QCoreApplication::applicationPid()));
        QCOMPARE(other->windowTitle().contains(SHARED_MARK), shared);
    }

    void reopening_new_and_close_release_the_lock()
    {
        QTemporaryDir home;
        const QString file = QDir(home.path()).filePath(QStringLiteral("doc.txt"));
        write_bytes(file, "x");
        const QString lock_path = DocumentState::_document_lock_path(file, home.path());
        Window first(home.path());

        // Opening the window's own file again is no conflict.
        QVERIFY(NotepadProbe(*first)._open_file_path(file));
        QVERIFY(NotepadProbe(*first)._open_file_path(file));
        QVERIFY(NotepadProbe(*first).document()._holds_document_lock());
        QVERIFY(first.prompts->records().isEmpty());
        QVERIFY(QFileInfo::exists(lock_path));

        // Opening another document gives the first one up.
        const QString other = QDir(home.path()).filePath(QStringLiteral("other.txt"));
        write_bytes(other, "y");
        // Switching to another document releases the lock of the one left behind.
        QVERIFY(NotepadProbe(*first)._open_file_path(other));
        QVERIFY(!QFileInfo::exists(lock_path));
        // The file is taken again so that new_file below has a lock to release.
        QVERIFY(NotepadProbe(*first)._open_file_path(file));

        first->new_file();
        QVERIFY(!QFileInfo::exists(lock_path));
        QVERIFY(NotepadProbe(*first).document()._holds_document_lock()); // untitled: nothing to share
        QCOMPARE(first->windowTitle(), QStringLiteral("Untitled - Kavrel"));

        // The second window can take the file only because new_file released it.
        Window second(home.path());
        QVERIFY(NotepadProbe(*second)._open_file_path(file));
        QVERIFY(NotepadProbe(*second).document()._holds_document_lock());
        QVERIFY(second->close());
        QVERIFY(!QFileInfo::exists(lock_path));
        // After close the window has no lock file of its own either, not just an absent one on
        // disk.
        QVERIFY(!NotepadProbe(*second).document().has_lock_file());
    }

    void save_as_onto_a_file_owned_elsewhere()
    {
        QTemporaryDir home;
        const QString mine = QDir(home.path()).filePath(QStringLiteral("mine.txt"));
        const QString theirs = QDir(home.path()).filePath(QStringLiteral("theirs.txt"));
        write_bytes(mine, "mine");
        write_bytes(theirs, "theirs");
        // This window takes theirs.txt first, so the later Save As targets a file owned elsewhere.
        Window owner(home.path());
        QVERIFY(NotepadProbe(*owner)._open_file_path(theirs));
        Window w(home.path());
        QVERIFY(NotepadProbe(*w)._open_file_path(mine));
        QVERIFY(NotepadProbe(*w).document()._holds_document_lock());

        // Scripts the Save As dialog to answer with the owned file's path.
        w.prompts->answer_path(theirs);
        // Save As still writes onto the owned file, then leaves this window a non-owner of its new
        // name, warns and marks the title.
        QVERIFY(w->save_file_as());
        QCOMPARE(read_bytes(theirs), QByteArray("mine"));
        QVERIFY(!NotepadProbe(*w).document()._holds_document_lock());
        // The dialog comes first, and the warning follows once the write under the new name is
        // done.
        QCOMPARE(titles_of(*w.prompts), (QStringList{QStringLiteral("Save File As"), QStringLiteral("Already Open")}));
        QCOMPARE(w.prompts->last().text, already_open_text(QStringLiteral("theirs.txt"), QCoreApplication::applicationPid()));
        QCOMPARE(w->windowTitle(), QStringLiteral("theirs.txt") + SHARED_MARK + QStringLiteral(" - Kavrel"));
        QCOMPARE(log_messages(*w.w).last(),
                 QStringLiteral("DOCUMENT LOCK: not acquired after Save As, another instance owns '%1'").arg(theirs));

        // The old document's lock went with the old name.
        Window third(home.path());
        QVERIFY(NotepadProbe(*third)._open_file_path(mine));
        QVERIFY(NotepadProbe(*third).document()._holds_document_lock());
        QVERIFY(third.prompts->records().isEmpty());
        QCOMPARE(w.prompts->verdict(), QString());
    }

    void no_app_data_folder_means_ownership()
    {
        QTemporaryDir home;
        const QString file = QDir(home.path()).filePath(QStringLiteral("doc.txt"));
        write_bytes(file, "before");
        // A file where the Documents folder should be: neither the app data folder nor the
        // folder of locks can ever exist.
        write_bytes(QDir(home.path()).filePath(QStringLiteral("Documents")), "in the way");
        // The lock path itself cannot be computed here and throws instead.
        QVERIFY_THROWS_EXCEPTION(FileError, DocumentState::_document_lock_path(file, home.path()));

        // With no lock folder, opening falls back to ownership: no lock file, no warning, no mark
        // and nothing logged.
        Window w(home.path());
        QVERIFY(NotepadProbe(*w)._open_file_path(file));
        QVERIFY(NotepadProbe(*w).document()._holds_document_lock());
        QVERIFY(!NotepadProbe(*w).document().has_lock_file());
        QVERIFY(w.prompts->records().isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("doc.txt - Kavrel"));
        QVERIFY(log_messages(*w.w).isEmpty());

        // As the owner, the window's autosave writes straight into the file rather than a recovery
        // copy.
        WindowReports autosaved(NotepadProbe(*w.w).autosaver(), &Autosaver::_autosave_succeeded);
        append_text(*w.w, QStringLiteral(" and after"));
        NotepadProbe(*w).autosaver()._autosave();
        QVERIFY(autosaved.wait());
        QCOMPARE(read_bytes(file), QByteArray("before and after"));

        // A second window in the same plight owns it too: there is nothing to share.
        Window other(home.path());
        QVERIFY(NotepadProbe(*other)._open_file_path(file));
        QVERIFY(NotepadProbe(*other).document()._holds_document_lock());
        QVERIFY(other.prompts->records().isEmpty());
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file rather than
// in a header.
QTEST_MAIN(TestDocumentLock)
#include "test_document_lock.moc"
