// SPDX-License-Identifier: GPL-3.0-or-later
// Autosave in the window, with real files and real background threads: recovery copies of
// untitled work, background writes of the document's own file, generations that let a newer
// save win, failure copies, the watchdog, the interval menu and the recovery folder commands.
#include "app/notepad.h"
#include "documents/atomic_write.h"
#include "platform/file_error.h"
#include "editor/code_editor.h"
#include "platform/monotonic_clock.h"
#include "settings/settings_manager.h"
#include "support/window_fixture.h"
#include "window_reports.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields a fixed marker instead of an empty array, so comparisons
    // against expected contents fail visibly rather than matching an empty file by chance.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void append_text(Notepad& w, const QString& text)
{
    // The cursor is built on the editor's document itself, so the insertion goes through the
    // document's undo and modification tracking exactly as typing would, setting isModified and
    // the title's asterisk.
    QTextCursor cursor(w.editor->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

// The messages of the window's autosave log, without time and process id.
QStringList log_messages(const Notepad& w)
{
    QStringList out;
    // Reads the whole log file from the path the settings manager reports; an unreadable log
    // becomes the marker text, which matches no line below and gives an empty list.
    const QString log = QString::fromUtf8(read_bytes(NotepadProbe(w).preferences().manager().log_path()));
    // MultilineOption makes ^ and $ match at each line, so every entry "[time] [pid N] message"
    // yields its message in capture 1; lines without that prefix are skipped.
    static const QRegularExpression line(QStringLiteral(R"(^\[[^\]]+\] \[pid \d+\] (.*)$)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(log); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QString app_data(const WindowFixture& f)
{
    // The fixture's home directory stands in for the user's home, so the app data folder is always
    // Documents/Kavrel inside the fixture's home, separate for each test.
    return QDir(f.home.path()).filePath(QStringLiteral("Documents/Kavrel"));
}

// A background writer that stops at the door until the test lets it through, so that the
// test can act while an autosave is under way.
struct Gate {
    // Released once by the writer thread as it reaches the gate; the test waits on it to know the
    // background write has started.
    QSemaphore entered;
    // Acquired by the writer thread before it writes; the test releases it to let that write
    // continue, and the scope guards in the tests release spare permits so no writer stays blocked
    // at teardown.
    QSemaphore proceed;

    auto writer()
    {
        // The returned writer captures this Gate by pointer, so the Gate must outlive every write
        // started with it; after the gate it hands over to the normal atomic writer with the same
        // commit check.
        return [this](const QString& path, const QString& text, const std::function<bool()>& should_commit) {
            entered.release();
            proceed.acquire();
            return atomic_write_text(path, text, should_commit);
        };
    }
};

// Opens `name` holding `bytes` in the fixture's window.
QString open_document(WindowFixture& f, const QString& name, const QByteArray& bytes)
{
    // The path is converted to native separators before opening, so paths compared later against
    // log lines and prompt text use the same form the window reports.
    const QString path = QDir::toNativeSeparators(f.write_file(name, bytes));
    // qFatal ends the whole test run rather than one test, because nothing after a failed open
    // would test anything.
    if (!NotepadProbe(*f.window)._open_file_path(path))
        qFatal("could not open %s", qPrintable(path));
    return path;
}

} // namespace

// Each slot builds its own WindowFixture, so every test starts with a fresh window, home folder,
// scripted prompts and desktop stub, and drives the autosaver directly through NotepadProbe.
class TestAutosave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void untitled_work_goes_to_one_recovery_copy_per_stretch()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        Autosaver& autosave = NotepadProbe(w).autosaver();
        // Collects each _recovery_succeeded emission; the first argument of a report is the path
        // of the recovery copy written.
        WindowReports recovered(autosave, &Autosaver::_recovery_succeeded);

        // An untouched document leaves nothing behind.
        autosave._autosave();
        // A tick with an unmodified untitled document starts no recovery write and assigns no
        // recovery path.
        QVERIFY(!autosave.recovery_in_progress());
        QVERIFY(!autosave.recovery_path());

        append_text(w, QStringLiteral("first draft\nவணக்கம்"));
        autosave._autosave();
        // The recovery write runs in the background, so the test waits for its report before
        // reading the file.
        QVERIFY(recovered.wait());
        const QString copy = recovered.takeFirst().at(0).toString();
        QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(app_data(f)).absoluteFilePath());
        // The name holds the process id and a six-digit number whose first digit is 1 to 9, e.g.
        // recovery-4242-318204.txt for pid 4242.
        QVERIFY2(QRegularExpression(QStringLiteral("^recovery-%1-[1-9]\\d{5}\\.txt$").arg(QCoreApplication::applicationPid()))
                     .match(QFileInfo(copy).fileName())
                     .hasMatch(),
                 qPrintable(copy));
        // The copy holds the text as encode_text_for_disk produces it for the saved file, so the
        // recovery copy and a real save share one on-disk form.
        QCOMPARE(read_bytes(copy), encode_text_for_disk(QStringLiteral("first draft\nவணக்கம்")));
        // The copy is no save: the document stays modified and the title says so.
        QVERIFY(w.editor->document()->isModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled* - Kavrel"));

        // Every tick of the same stretch rewrites the same file.
        append_text(w, QStringLiteral(" more"));
        autosave._autosave();
        QVERIFY(recovered.wait());
        // Within one untitled stretch the path does not change, so successive ticks overwrite one
        // file instead of piling up copies.
        QCOMPARE(recovered.takeFirst().at(0).toString(), copy);
        QCOMPARE(read_bytes(copy), encode_text_for_disk(QStringLiteral("first draft\nவணக்கம் more")));

        // Saving ends the stretch and deletes the copy.
        f.prompts->answer_path(QDir(f.home.path()).filePath(QStringLiteral("draft.txt")));
        // save_file takes the path answered above; a successful save gives the document a file of
        // its own, which ends the recovery stretch.
        QVERIFY(w.save_file());
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!autosave.recovery_path());

        // The next untitled stretch gets a name of its own; closing deletes it too.
        w.new_file();
        // new_file starts a fresh untitled stretch, so the next tick must choose a new recovery
        // name.
        append_text(w, QStringLiteral("second"));
        autosave._autosave();
        QVERIFY(recovered.wait());
        const QString second = recovered.takeFirst().at(0).toString();
        QVERIFY(second != copy);
        QVERIFY(QFileInfo::exists(second));
        // Answers No to the save question on close, discarding the text; the recovery copy is
        // still deleted, since closing ends the stretch.
        f.prompts->answer_button(StandardButton::No);
        QVERIFY(w.close());
        QVERIFY(!QFileInfo::exists(second));
        // Each test ends by checking that the scripted prompts report an empty verdict.
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void a_copy_that_became_obsolete_while_written_is_deleted()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        Autosaver& autosave = NotepadProbe(w).autosaver();
        WindowReports recovered(autosave, &Autosaver::_recovery_succeeded);
        WindowReports failed(autosave, &Autosaver::_recovery_failed);
        append_text(w, QStringLiteral("short-lived"));
        autosave._autosave();
        // recovery_path is set as soon as the tick starts the write, before the background thread
        // has finished, so the path can be read here.
        const QString copy = *autosave.recovery_path();
        // The stretch ends at once, most likely before the background write has finished.
        autosave._clear_recovery_file();
        // The success report still arrives with the copy's path, yet the file is gone: a write
        // that finishes after its stretch ended must not leave a stray copy behind.
        QVERIFY(recovered.wait());
        QCOMPARE(recovered.takeFirst().at(0).toString(), copy);
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!autosave.recovery_in_progress());
        // Deleting an obsolete copy counts as neither a success of the stretch nor a failure.
        QCOMPARE(failed.count(), 0);
    }

    void owned_file_is_written_in_the_background()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        Autosaver& autosave = probe.autosaver();
        // open_document gives the window an owned file, so ticks write that file instead of a
        // recovery copy.
        const QString path = open_document(f, QStringLiteral("doc.txt"), "old\n");
        WindowReports saved(autosave, &Autosaver::_autosave_succeeded);

        // Unmodified: nothing to write, no generation spent.
        const qint64 generation = probe.document().save_generation();
        // save_generation counts started saves; an unmodified owned document spends none and
        // starts no write.
        autosave._autosave();
        QCOMPARE(probe.document().save_generation(), generation);
        QVERIFY(!autosave.in_progress());

        append_text(w, QStringLiteral("new line தமிழ்"));
        autosave._autosave();
        QVERIFY(autosave.in_progress());
        // in_progress turns true and the generation goes up by one as soon as the tick starts the
        // write, before the background thread finishes; here the generation goes from its old
        // value to that value plus one.
        QCOMPARE(probe.document().save_generation(), generation + 1);
        QVERIFY(saved.wait());
        QCOMPARE(read_bytes(path), encode_text_for_disk(QStringLiteral("old\nnew line தமிழ்")));
        // A successful autosave clears the modified flag, so the title loses its asterisk, unlike
        // a recovery copy.
        QVERIFY(!w.editor->document()->isModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt - Kavrel"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Auto-saved"));
        QVERIFY(!autosave.in_progress());
        // started_at returns to 0.0 once the write is over; 0.0 means no write is being timed.
        QCOMPARE(autosave.started_at(), 0.0);
        // No recovery copy for a document that has its own file.
        QVERIFY(!autosave.recovery_path());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // Another program changed the file: autosave writes nothing over it, keeps the text in the
    // recovery copy instead and says so once; also when the change slips in while the
    // background write is under way, at the last moment before the switch.
    void autosave_never_writes_over_another_programs_version_data()
    {
        // Each row runs the same test body; during_the_write chooses when the other program's
        // replacement happens.
        QTest::addColumn<bool>("during_the_write");
        QTest::newRow("before the tick") << false;
        QTest::newRow("during the write") << true;
    }

    void autosave_never_writes_over_another_programs_version()
    {
        QFETCH(bool, during_the_write);
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        Autosaver& autosave = probe.autosaver();
        const QString path = open_document(f, QStringLiteral("doc.txt"), "old\n");
        // Mimics a program that saves by writing a new file beside the document and renaming it
        // over the original, so the file on disk is replaced rather than edited in place.
        const auto other_program_saves = [&f, &path] {
            const QString temp = f.write_file(QStringLiteral("doc.txt.sync"), "their version\n");
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(temp, path));
        };
        WindowReports recovered(autosave, &Autosaver::_recovery_succeeded);
        WindowReports held(autosave, &Autosaver::_autosave_held);
        // Counts status_message emissions, so the test can check the user is told once and only
        // once.
        QSignalSpy messages(&autosave, &Autosaver::status_message);

        append_text(w, QStringLiteral("my line தமிழ்"));
        if (during_the_write) {
            // This writer runs on the background thread; it makes the main thread replace the file
            // and waits for that to finish, so the change lands after the tick has started but
            // before the atomic write commits.
            autosave.set_writer([&](const QString& target, const QString& text, const std::function<bool()>& veto) {
                // BlockingQueuedConnection runs the lambda on qApp's thread and blocks this worker
                // until it returns; it must not be used from the main thread itself, which is why
                // only the writer calls it.
                QMetaObject::invokeMethod(qApp, other_program_saves, Qt::BlockingQueuedConnection);
                return atomic_write_text(target, text, veto);
            });
            autosave._autosave();
            // _autosave_held reports that the write was stopped before commit because the file
            // changed underneath it.
            QVERIFY(held.wait());
        } else {
            // Here the file is replaced before the tick, so the autosave sees the change before it
            // starts writing.
            other_program_saves();
            autosave._autosave();
        }
        // In both rows the text still ends up in a recovery copy, although the document has a file
        // of its own.
        QVERIFY(recovered.wait());
        const QString copy = *autosave.recovery_path();
        QCOMPARE(read_bytes(copy), encode_text_for_disk(QStringLiteral("old\nmy line தமிழ்")));
        // The other program's bytes survive untouched and the document stays modified, since
        // nothing was saved to its file.
        QCOMPARE(read_bytes(path), QByteArray("their version\n"));
        QVERIFY(w.editor->document()->isModified());
        QVERIFY(!autosave.in_progress());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 QStringLiteral("Not auto-saved: doc.txt was changed by another program; your text is kept in a "
                                "recovery copy"));
        // The log entry names the path, so the incident can be traced after the status message is
        // gone.
        QVERIFY(log_messages(w).contains(QStringLiteral("EXTERNAL CHANGE: autosave wrote the recovery copy only.  "
                                                        "path='%1'")
                                             .arg(path)));

        // The next tick keeps the copy current and says nothing more.
        autosave.set_writer({});
        // With the test writer cleared by the empty function above, this tick uses the normal
        // writer and again finds the other program's version on disk.
        append_text(w, QStringLiteral(" more"));
        autosave._autosave();
        QVERIFY(recovered.wait());
        QCOMPARE(read_bytes(copy), encode_text_for_disk(QStringLiteral("old\nmy line தமிழ் more")));
        QCOMPARE(read_bytes(path), QByteArray("their version\n"));
        // The count is still one: later ticks refresh the recovery copy but repeat no message.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void typing_during_an_autosave_is_saved_by_the_next_tick()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        Autosaver& autosave = NotepadProbe(w).autosaver();
        const QString path = open_document(f, QStringLiteral("doc.txt"), "one");
        Gate gate;
        autosave.set_writer(gate.writer());
        // Releases eight spare permits on every exit, including a failed QVERIFY, so a writer
        // still blocked at the gate can finish before the fixture is torn down.
        const auto release = qScopeGuard([&] { gate.proceed.release(8); });
        WindowReports saved(autosave, &Autosaver::_autosave_succeeded);

        append_text(w, QStringLiteral(" two"));
        autosave._autosave();
        // Waits up to 10 seconds for the background writer to reach the gate; failing here means
        // the tick never started a write.
        QVERIFY(gate.entered.tryAcquire(1, 10000));
        // While the write is under way the document still counts as unsaved: closing now
        // would ask.
        QVERIFY(w.editor->document()->isModified());
        // Text typed while the write is blocked is not part of the snapshot the tick already took.
        append_text(w, QStringLiteral(" three"));
        gate.proceed.release();
        QVERIFY(saved.wait());
        // The file holds the snapshot "one two" taken at the tick, not " three", which was typed
        // later.
        QCOMPARE(read_bytes(path), QByteArray("one two"));
        // The modified flag stays set because the document now differs from what was written, so
        // the title keeps its asterisk.
        QVERIFY(w.editor->document()->isModified());
        QCOMPARE(w.windowTitle(), QStringLiteral("doc.txt* - Kavrel"));

        autosave.set_writer({});
        autosave._autosave();
        QVERIFY(saved.wait());
        // The next tick takes a new snapshot and writes all the text; only then is the document
        // clean.
        QCOMPARE(read_bytes(path), QByteArray("one two three"));
        QVERIFY(!w.editor->document()->isModified());
    }

    void manual_save_during_an_autosave_wins()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        // The file name holds a quote and a backslash, to test how the log quotes the path.
        const QString path = open_document(f, QStringLiteral("it's\\doc.txt"), "base");
        Gate gate;
        probe.autosaver().set_writer(gate.writer());
        const auto release = qScopeGuard([&] { gate.proceed.release(8); });
        WindowReports saved(probe.autosaver(), &Autosaver::_autosave_succeeded);
        WindowReports superseded(probe.autosaver(), &Autosaver::_autosave_superseded);

        append_text(w, QStringLiteral(" autosaved"));
        probe.autosaver()._autosave();
        QVERIFY(gate.entered.tryAcquire(1, 10000));
        append_text(w, QStringLiteral(" and saved by hand"));
        // The manual save writes at once on this thread and starts a newer generation while the
        // autosave is still blocked at the gate.
        QVERIFY(w.save_file());
        gate.proceed.release();
        // When let through, the older autosave finds its generation outdated and drops its
        // snapshot instead of committing over the manual save.
        QVERIFY(superseded.wait());
        QCOMPARE(saved.count(), 0);
        // The file keeps the manual save's fuller text; had the autosave committed it would read
        // "base autosaved".
        QCOMPARE(read_bytes(path), QByteArray("base autosaved and saved by hand"));
        QVERIFY(!w.editor->document()->isModified());
        QVERIFY(!probe.autosaver().in_progress());
        // The path holds a quote and a backslash: double quotes, the backslash doubled.
        const QString quoted = QStringLiteral("\"%1\"").arg(QString(path).replace(QLatin1String("\\"), QLatin1String("\\\\")));
        // The log holds exactly one entry, the superseded note; the path is written in double
        // quotes with each backslash doubled.
        QCOMPARE(log_messages(w),
                 QStringList{QStringLiteral("SUPERSEDED: autosave snapshot dropped, newer save won.  path=") + quoted});
        // No temporary file is left beside the document.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    void failed_manual_save_during_an_autosave_keeps_the_document_unsaved()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        Autosaver& autosave = NotepadProbe(w).autosaver();
        const QString path = open_document(f, QStringLiteral("doc.txt"), "on disk");
        Gate gate;
        autosave.set_writer(gate.writer());
        const auto release = qScopeGuard([&] { gate.proceed.release(8); });
        WindowReports superseded(autosave, &Autosaver::_autosave_superseded);

        append_text(w, QStringLiteral(" typed"));
        autosave._autosave();
        QVERIFY(gate.entered.tryAcquire(1, 10000));
        // Every later manual save throws, as a full disk would.
        NotepadProbe(w).set_document_writer([](const QString& target, const QString&) {
            throw FileError(FileError::Kind::Other, QStringLiteral("No space left on device"), target);
        });
        // Answers Close on the box that reports the failed manual save.
        f.prompts->answer_button(StandardButton::Close);
        QVERIFY(!w.save_file());
        gate.proceed.release();
        // The failed manual save still makes the autosave's snapshot outdated, so the autosave
        // does not commit either.
        QVERIFY(superseded.wait());
        // Neither write reached the file, so the text must still count as unsaved.
        QCOMPARE(read_bytes(path), QByteArray("on disk"));
        // Neither write reached the file, so the modified flag stays set.
        QVERIFY(w.editor->document()->isModified());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void failing_autosave_keeps_a_copy_and_switches_autosave_off()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        const QString path = open_document(f, QStringLiteral("notes.md"), "kept");
        // Autosave starts enabled for a newly opened file; this test turns it off through a
        // failure.
        QVERIFY(probe.autosaver().is_enabled());
        WindowReports failed(probe.autosaver(), &Autosaver::_autosave_failed);

        // The file's place is taken by a folder: the final rename cannot succeed. The window
        // forgets what the file was, or the folder would hold the autosave back before it writes.
        QVERIFY(QFile::remove(path));
        // A folder now stands where the file was, so the write cannot replace it.
        QVERIFY(QDir().mkpath(path));
        // Clearing the disk snapshot stops the external-change check from holding the autosave
        // back, so the write itself is what fails.
        probe.document().set_disk_snapshot(std::nullopt);
        append_text(w, QStringLiteral(" and precious"));
        // Scripts Close for the failure box the autosave is expected to show.
        f.prompts->answer_button(StandardButton::Close);
        probe.autosaver()._autosave();
        QVERIFY(failed.wait());

        // The failure copy goes to the app data folder as unsaved-<base name>-<stamp><suffix>;
        // here the base name is notes and the suffix .md.
        const QStringList copies = QDir(app_data(f)).entryList({QStringLiteral("unsaved-notes-*.md")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        // The stamp has the form of eight digits, a dash and six digits.
        QVERIFY(QRegularExpression(QStringLiteral("^unsaved-notes-\\d{8}-\\d{6}\\.md$")).match(copies[0]).hasMatch());
        const QString copy = QDir::toNativeSeparators(QDir(app_data(f)).filePath(copies[0]));
        QCOMPARE(read_bytes(copy), QByteArray("kept and precious"));

        QCOMPARE(f.prompts->records().size(), 1);
        const ScriptedPrompts::Record& box = f.prompts->last();
        QCOMPARE(box.title, QStringLiteral("Auto-save Failed"));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("Close")});
        const QVariant reported = failed.takeFirst().at(0);
        // The reported variant is assumed to hold a FileError; its message is what the box is
        // expected to quote.
        const FileError error = *static_cast<const FileError*>(reported.constData());
        // The box names the document's path, the write error and the failure copy's path, and says
        // autosave is off until a save succeeds.
        QCOMPARE(box.text, QStringLiteral("Kavrel could not auto-save:\n%1\n\nThe write failed with:\n%2\n\nYour changes "
                                          "are NOT saved to that file.\n\nA copy of the current text was kept here:\n%3"
                                          "\n\nAuto-save is now off for this document until a save succeeds.")
                               .arg(path, error.message(), copy));
        // Although the failure copy holds the text, the document itself was not saved, so it stays
        // modified.
        QVERIFY(w.editor->document()->isModified());
        QVERIFY(!probe.autosaver().is_enabled());
        // Turning autosave off stops its timer, and in_progress is cleared so a later tick is not
        // blocked.
        QVERIFY(!probe.autosaver().timer()->isActive());
        QVERIFY(!probe.autosaver().in_progress());
        QStringList log = log_messages(w);
        // One failure writes two log entries: the FAIL line with the error kind and path, then the
        // failure-copy line.
        QCOMPARE(log.size(), 2);
        QVERIFY2(log[0].startsWith(QLatin1String("FAIL: other: ")) && log[0].endsWith(QStringLiteral("  path='%1'").arg(path)),
                 qPrintable(log[0]));
        QCOMPARE(log[1], QStringLiteral("FAILURE COPY: kept text at ") + copy);

        // A second failure: logged and copied again, but no second box.
        append_text(w, QStringLiteral("!"));
        probe.autosaver()._autosave();
        QVERIFY(failed.wait());
        // failure_reported stays set after the first box, so a second failure logs and copies
        // again but shows no second box.
        QCOMPARE(f.prompts->records().size(), 1);
        log = log_messages(w);
        QCOMPARE(log.size(), 4);
        QVERIFY(log[2].startsWith(QLatin1String("FAIL: ")));
        QVERIFY(log[3].startsWith(QLatin1String("FAILURE COPY: kept text at ")));
        // "FAILURE COPY: kept text at " is 27 characters long, so mid(27) leaves only the new
        // copy's path; that copy has the new "!" as well.
        QCOMPARE(read_bytes(log[3].mid(27)), QByteArray("kept and precious!"));

        // A manual save that succeeds turns autosave back on and re-arms the box.
        QVERIFY(QDir(path).removeRecursively());
        // With the folder removed the manual save succeeds, and a successful save turns autosave
        // back on and clears failure_reported.
        QVERIFY(w.save_file());
        QVERIFY(probe.autosaver().is_enabled());
        QVERIFY(probe.autosaver().timer()->isActive());
        QVERIFY(!probe.autosaver().failure_reported());
        QVERIFY(QFile::remove(path));
        // The folder is placed in the way again to show the next failure gets a box once more.
        QVERIFY(QDir().mkpath(path));
        probe.document().set_disk_snapshot(std::nullopt);
        append_text(w, QStringLiteral("?"));
        f.prompts->answer_button(StandardButton::Close);
        probe.autosaver()._autosave();
        QVERIFY(failed.wait());
        // A second box after the re-arm makes two prompt records in all.
        QCOMPARE(f.prompts->records().size(), 2);
        QCOMPARE(f.prompts->last().title, QStringLiteral("Auto-save Failed"));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void failure_without_an_app_data_folder_says_no_copy_was_kept()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        Autosaver& autosave = NotepadProbe(w).autosaver();
        // A file where the Documents folder should be: no app data folder can exist.
        QDir(QDir(f.home.path()).filePath(QStringLiteral("Documents"))).removeRecursively();
        // With a plain file named Documents, the app data folder Documents/Kavrel cannot be
        // created.
        f.write_file(QStringLiteral("Documents"), "in the way");
        const QString path = open_document(f, QStringLiteral("doc.txt"), "x");
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        // The disk snapshot is cleared so no external-change check stops the write before it fails
        // on the folder.
        NotepadProbe(w).document().set_disk_snapshot(std::nullopt); // the folder makes the write fail
        WindowReports failed(autosave, &Autosaver::_autosave_failed);
        append_text(w, QStringLiteral("y"));
        f.prompts->answer_button(StandardButton::Close);
        autosave._autosave();
        QVERIFY(failed.wait());
        // With no folder for a failure copy, the box tells the user no backup exists and asks them
        // to copy the text elsewhere.
        QVERIFY(f.prompts->last().text.contains(
            QStringLiteral("\n\nKavrel could not keep a backup copy either — copy your text elsewhere before closing "
                           "this window.\n\n")));
        const QStringList log = log_messages(w);
        QCOMPARE(log.size(), 2);
        // The second log line records that the failure copy itself failed, with the error kind
        // first.
        QVERIFY2(log[1].startsWith(QLatin1String("FAILURE COPY FAILED: other: ")), qPrintable(log[1]));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void watchdog_releases_a_hung_autosave_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("threshold");
        // The threshold is twice the interval in seconds: 2 minutes is 120 s, giving 240; 5 gives
        // 600; 30 minutes is 1800 s, giving 3600.
        QTest::newRow("2 minutes") << 2 << 240;
        QTest::newRow("5 minutes") << 5 << 600;
        QTest::newRow("30 minutes") << 30 << 3600;
    }

    void watchdog_releases_a_hung_autosave()
    {
        QFETCH(int, minutes);
        QFETCH(int, threshold);
        // The ManualClock is created before the fixture, and the test moves time forward with
        // advance, so the watchdog sees exact elapsed seconds instead of waiting.
        ManualClock clock;
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QVERIFY(probe.autosaver().watchdog()->isActive());
        // The watchdog runs on its own timer every 60000 ms, independent of the autosave interval
        // set below.
        QCOMPARE(probe.autosaver().watchdog()->interval(), 60000);
        probe.autosaver()._set_autosave_interval(minutes);
        const QString path = open_document(f, QStringLiteral("doc.txt"), "on disk");
        Gate gate;
        probe.autosaver().set_writer(gate.writer());
        const auto release = qScopeGuard([&] { gate.proceed.release(8); });
        WindowReports superseded(probe.autosaver(), &Autosaver::_autosave_superseded);

        // Nothing to watch yet.
        probe.autosaver()._autosave_watchdog_check();
        // A check with no write under way does nothing and logs nothing.
        QVERIFY(log_messages(w).isEmpty());

        append_text(w, QStringLiteral(" stuck"));
        probe.autosaver()._autosave();
        QVERIFY(gate.entered.tryAcquire(1, 10000));
        // started_at records the clock's reading when the write began; the watchdog measures
        // elapsed time from it.
        QCOMPARE(probe.autosaver().started_at(), clock.now());
        const qint64 generation = probe.document().save_generation();

        // One second under the threshold, e.g. 239 s for the 2-minute row, the write is still
        // treated as running and the generation is left alone.
        clock.advance(threshold - 1);
        probe.autosaver()._autosave_watchdog_check();
        QVERIFY(probe.autosaver().in_progress());
        QCOMPARE(probe.document().save_generation(), generation);

        // At exactly the threshold the watchdog gives up on the write: it clears in_progress,
        // resets started_at and bumps the generation so the hung write can never commit.
        clock.advance(1);
        probe.autosaver()._autosave_watchdog_check();
        QVERIFY(!probe.autosaver().in_progress());
        QCOMPARE(probe.autosaver().started_at(), 0.0);
        // Nothing was saved, so the document stays modified.
        QVERIFY(w.editor->document()->isModified());
        QCOMPARE(probe.document().save_generation(), generation + 1);
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Auto-save watchdog triggered — check today's autosave log in Help › Debug Info"));
        // Both %1 markers take the same number, since the elapsed time equals the threshold here,
        // e.g. "hung for 240s (threshold 240s)".
        QCOMPARE(log_messages(w), QStringList{QStringLiteral("WATCHDOG: autosave thread hung for %1s (threshold %1s). "
                                                             "Generation invalidated. path='%2'")
                                                  .arg(threshold)
                                                  .arg(path)});

        // The next tick may start a new write; the hung one, when it wakes, can no longer commit.
        probe.autosaver().set_writer({});
        // With the normal writer restored, a new tick is allowed to start and write while the hung
        // write is still blocked at the gate.
        WindowReports saved(probe.autosaver(), &Autosaver::_autosave_succeeded);
        probe.autosaver()._autosave();
        QVERIFY(saved.wait());
        QCOMPARE(read_bytes(path), QByteArray("on disk stuck"));
        append_text(w, QStringLiteral(" later"));
        // The hung write is let through only now; its generation is outdated, so it reports
        // superseded.
        gate.proceed.release();
        QVERIFY(superseded.wait());
        // The file still holds the newer write's text: the woken write did not overwrite it.
        QCOMPARE(read_bytes(path), QByteArray("on disk stuck"));
    }

    void interval_menu_keeps_exactly_one_mark()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        Autosaver& autosave = NotepadProbe(w).autosaver();
        PreferencesStore& store = NotepadProbe(w).preferences();
        const QStringList names{QStringLiteral("autosave_disabled_act"), QStringLiteral("autosave_2min_act"),
                                QStringLiteral("autosave_5min_act"), QStringLiteral("autosave_15min_act"),
                                QStringLiteral("autosave_30min_act")};
        // Returns the names of the checked interval actions in menu order, so one check covers
        // both that the right entry is marked and that no other is.
        const auto checked = [&] {
            QStringList out;
            for (const QString& name : names) {
                if (w.findChild<QAction*>(name)->isChecked())
                    out << name;
            }
            return out;
        };
        // The default: every 5 minutes, running since start-up.
        QCOMPARE(checked(), QStringList{QStringLiteral("autosave_5min_act")});
        QVERIFY(autosave.is_enabled());
        QVERIFY(autosave.timer()->isActive());
        QCOMPARE(autosave.timer()->interval(), 5 * 60000);

        w.findChild<QAction*>(QStringLiteral("autosave_15min_act"))->trigger();
        QCOMPARE(checked(), QStringList{QStringLiteral("autosave_15min_act")});
        QCOMPARE(autosave.timer()->interval(), 15 * 60000);
        QVERIFY(autosave.timer()->isActive());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Auto-save enabled (15 min)"));
        // The chosen interval is written to the settings file right away, stored in minutes.
        QVERIFY(read_bytes(store.manager().path()).contains("\"autosave_interval\": 15"));

        // Choosing the checked entry again keeps it checked and the timer running.
        w.findChild<QAction*>(QStringLiteral("autosave_15min_act"))->trigger();
        // Triggering the checked entry again must not uncheck it or stop the timer.
        QCOMPARE(checked(), QStringList{QStringLiteral("autosave_15min_act")});
        QVERIFY(autosave.timer()->isActive());

        // Disabled is stored as interval 0 and both turns off autosave and stops its timer.
        w.findChild<QAction*>(QStringLiteral("autosave_disabled_act"))->trigger();
        QCOMPARE(checked(), QStringList{QStringLiteral("autosave_disabled_act")});
        QVERIFY(!autosave.is_enabled());
        QVERIFY(!autosave.timer()->isActive());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Auto-save disabled"));
        QVERIFY(read_bytes(store.manager().path()).contains("\"autosave_interval\": 0"));

        // Disabled stays disabled through saves and opens.
        f.prompts->answer_path(QDir(f.home.path()).filePath(QStringLiteral("a.txt")));
        // Both a successful save and an open are checked, since either could turn autosave back
        // on.
        append_text(w, QStringLiteral("text"));
        QVERIFY(w.save_file());
        open_document(f, QStringLiteral("b.txt"), "b");
        QVERIFY(!autosave.timer()->isActive());
        QVERIFY(!autosave.is_enabled());

        // Picking an interval again turns autosave on with that interval, in milliseconds: 2
        // minutes gives 120000.
        w.findChild<QAction*>(QStringLiteral("autosave_2min_act"))->trigger();
        QCOMPARE(checked(), QStringList{QStringLiteral("autosave_2min_act")});
        QCOMPARE(autosave.timer()->interval(), 2 * 60000);
        QVERIFY(autosave.timer()->isActive());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void the_timer_runs_the_tick()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        Autosaver& autosave = NotepadProbe(w).autosaver();
        WindowReports recovered(autosave, &Autosaver::_recovery_succeeded);
        append_text(w, QStringLiteral("by the timer"));
        // A 1 ms interval makes the real timer fire at once, so the tick runs through the timer's
        // own connection instead of a direct call.
        autosave.timer()->setInterval(1);
        QVERIFY(recovered.wait());
        // Let a write the timer started meanwhile finish before the folder goes.
        autosave.timer()->stop();
        // The timer may have started another write meanwhile; waiting for it ends file activity
        // before the fixture removes the folder.
        QTRY_VERIFY(!autosave.recovery_in_progress());
        QCOMPARE(read_bytes(recovered.first().at(0).toString()), QByteArray("by the timer"));
    }

    void recovery_commands_in_the_file_menu()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        QStringList entries;
        // Separators are written as a dash so the menu layout can be compared as one list of
        // names.
        for (QAction* a : w.file_menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("—") : a->objectName());
        const qsizetype exit = entries.indexOf(QStringLiteral("exit_act"));
        // At least four entries must come before exit, so mid(exit - 4, 5) starts at index 0 or
        // later and takes the separator, both recovery commands, another separator and exit.
        QVERIFY(exit >= 4);
        QCOMPARE(entries.mid(exit - 4, 5), (QStringList{QStringLiteral("—"), QStringLiteral("view_recovery_folder_act"),
                                                        QStringLiteral("empty_recovery_act"), QStringLiteral("—"),
                                                        QStringLiteral("exit_act")}));
        QCOMPARE(w.view_recovery_folder_act->text(), QStringLiteral("View Recovery Folder"));
        QCOMPARE(w.view_recovery_folder_act->toolTip(),
                 QStringLiteral("Open the Kavrel recovery folder in Finder (macOS) or Explorer (Windows)."));
        QCOMPARE(w.empty_recovery_act->text(), QStringLiteral("Empty Recovery Folder"));
        QCOMPARE(w.empty_recovery_act->toolTip(),
                 QStringLiteral("Delete all recovery-*.txt and recovery-*.md files from the Kavrel recovery folder."));

        QMenu* interval = nullptr;
        // The interval submenu is found by its title, as it is checked here by its labels rather
        // than by an object name.
        for (QMenu* menu : w.menuBar()->findChildren<QMenu*>()) {
            if (menu->title() == QLatin1String("Auto-Save Interval"))
                interval = menu;
        }
        QVERIFY(interval);
        QStringList labels;
        for (QAction* a : interval->actions()) {
            // Every entry is checkable, so the one-mark rule tested earlier can apply to all of
            // them.
            QVERIFY(a->isCheckable());
            labels << a->text();
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("Disabled"), QStringLiteral("Every 2 minutes"),
                                      QStringLiteral("Every 5 minutes"), QStringLiteral("Every 15 minutes"),
                                      QStringLiteral("Every 30 minutes")}));
    }

    void empty_recovery_folder_keeps_the_windows_own_copy()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        Autosaver& autosave = NotepadProbe(w).autosaver();
        WindowReports recovered(autosave, &Autosaver::_recovery_succeeded);
        append_text(w, QStringLiteral("mine"));
        autosave._autosave();
        QVERIFY(recovered.wait());
        // The window's own recovery copy, which emptying the folder must keep.
        const QString own = *autosave.recovery_path();
        const QString folder = app_data(f);
        // Names in the recovery pattern that belong to other processes; these are the only files
        // expected to be deleted.
        const QStringList others{QStringLiteral("recovery-1-111111.txt"), QStringLiteral("recovery-2-222222.md")};
        // Files not matching recovery-*.txt or recovery-*.md, which emptying must leave alone.
        const QStringList untouched{QStringLiteral("unsaved-x-20250101-000000.txt"), QStringLiteral("writer_mode.json")};
        for (const QString& name : others + untouched)
            f.write_file(QStringLiteral("Documents/Kavrel/") + name, "other");

        const QString question =
            QStringLiteral("This will permanently delete all recovery files\n(recovery-*.txt and recovery-*.md) from the\n"
                           "Kavrel recovery folder.\n\nAny unsaved work stored there will be lost.\n\nIt is recommended "
                           "you do this periodically\nto keep the folder tidy.\n\nContinue?");
        // Cancel is answered first to show that declining deletes nothing.
        f.prompts->answer_button(StandardButton::Cancel);
        w.empty_recovery_act->trigger();
        QCOMPARE(f.prompts->last().title, QStringLiteral("Empty Recovery Folder"));
        QCOMPARE(f.prompts->last().text, question);
        QCOMPARE(f.prompts->last().buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("Cancel")}));
        // Cancel is the default button, so pressing Enter does not delete anything.
        QCOMPARE(f.prompts->last().default_button, QStringLiteral("Cancel"));
        for (const QString& name : others)
            QVERIFY(QFileInfo::exists(QDir(folder).filePath(name)));

        f.prompts->answer_button(StandardButton::Yes);
        w.empty_recovery_act->trigger();
        // The count is 2: the two foreign recovery files; the window's own copy is not counted.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Recovery folder emptied (2 file(s) deleted)"));
        for (const QString& name : others)
            QVERIFY(!QFileInfo::exists(QDir(folder).filePath(name)));
        for (const QString& name : untouched)
            QVERIFY(QFileInfo::exists(QDir(folder).filePath(name)));
        // The own copy survives although its name matches the recovery pattern.
        QVERIFY(QFileInfo::exists(own));

        f.prompts->answer_button(StandardButton::Yes);
        w.empty_recovery_act->trigger();
        // The own copy still exists yet the folder counts as already empty, so it is excluded
        // before counting.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Recovery folder was already empty"));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void view_recovery_folder_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // open_folder_result false with no error: the folder's location is shown in an information
        // box instead; %1 is filled with the folder's path.
        QTest::newRow("no file manager here") << false << QString() << "information" << "Recovery folder location:\n%1";
        // The file manager opened the folder, so no box is shown.
        QTest::newRow("shown") << true << QString() << QString() << QString();
        // The open failed with an error, which the warning box quotes.
        QTest::newRow("file manager failed") << false << "explorer could not be started" << "warning"
                                             << "Could not open the recovery folder:\nexplorer could not be started";
    }

    void view_recovery_folder()
    {
        QFETCH(bool, shown);
        QFETCH(QString, error);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        WindowFixture f;
        Notepad& w = *f.window;
        f.desktop->open_folder_result = shown;
        if (!error.isEmpty())
            f.desktop->open_folder_error = error;
        w.view_recovery_folder_act->trigger();
        const QString folder = QDir::toNativeSeparators(app_data(f));
        // In every row the command asks the desktop to open exactly the recovery folder, as a
        // native path.
        QCOMPARE(f.desktop->folders, QStringList{folder});
        if (kind.isEmpty()) {
            QVERIFY(f.prompts->records().isEmpty());
            return;
        }
        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().kind, kind);
        QCOMPARE(f.prompts->last().title, QStringLiteral("Recovery Folder"));
        // Only texts holding %1 get the folder filled in; the warning text is compared as it
        // stands.
        QCOMPARE(f.prompts->last().text, text.contains(QLatin1String("%1")) ? text.arg(folder) : text);
    }

    void view_recovery_folder_that_cannot_exist()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        QDir(QDir(f.home.path()).filePath(QStringLiteral("Documents"))).removeRecursively();
        // A file named Documents blocks the app data folder from being created.
        f.write_file(QStringLiteral("Documents"), "in the way");
        w.view_recovery_folder_act->trigger();
        // With no folder to open, the desktop is never asked, and a warning reports the access
        // error instead.
        QVERIFY(f.desktop->folders.isEmpty());
        QCOMPARE(f.prompts->last().kind, QStringLiteral("warning"));
        QVERIFY(f.prompts->last().text.startsWith(QLatin1String("Could not access the recovery folder:\n")));

        // Nothing to empty either.
        f.prompts->answer_button(StandardButton::Yes);
        w.empty_recovery_act->trigger();
        // With no folder at all, emptying reports the folder is already empty; this message reads
        // "is", whereas a folder with nothing left to delete reports "was".
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Recovery folder is already empty"));
        QCOMPARE(f.prompts->verdict(), QString());
    }
};

// QTEST_MAIN creates the application object that the windows, timers and queued calls above need,
// then runs every private slot as a test.
QTEST_MAIN(TestAutosave)
#include "test_autosave.moc"
