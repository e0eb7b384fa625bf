// SPDX-License-Identifier: GPL-3.0-or-later
// "Recover Unsaved Work" at start-up: which copies are offered (never a running window's), what
// Open, Keep for Later and Delete do, and two windows starting at once, with real child
// windows that are killed or keep running.
#include "app/notepad.h"
#include "documents/autosave_files.h"
#include "documents/recovery_copies.h"
#include "editor/code_editor.h"
#include "support/test_files.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace kavrel;
using namespace kavrel::test;

namespace {

const QString TITLE = QStringLiteral("Recover Unsaved Work");

QString app_data(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("Documents/Kavrel"));
}

// A recovery copy left by a window that is gone: no process holds a window lock for its pid.
QString left_copy(const QString& home, int random, const QByteArray& bytes, int seconds_ago)
{
    const QString path = QDir(app_data(home)).filePath(recovery_file_name(999999999, random));
    write_bytes(path, bytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds_ago), QFileDevice::FileModificationTime))
        qFatal("could not age %s", qPrintable(path));
    return path;
}

QStringList folder_names(const QString& home)
{
    return QDir(app_data(home)).entryList({QStringLiteral("recovery-*"), QStringLiteral("unsaved-*")}, QDir::Files,
                                          QDir::Name);
}

// A window of its own process (the autosave helper) in `home`.
struct ChildWindow {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray output;

    bool start(const QStringList& arguments)
    {
        process->start(QStringLiteral(KAVREL_AUTOSAVE_HELPER), arguments);
        return process->waitForStarted();
    }
    // Reads standard output until a whole line starting with `prefix` came.
    bool wait_for(const QByteArray& prefix)
    {
        while (!has_line(prefix)) {
            if (!process->waitForReadyRead(60000))
                return false;
            output += process->readAllStandardOutput();
        }
        return true;
    }
    bool has_line(const QByteArray& prefix) const
    {
        const qsizetype end = output.lastIndexOf('\n');
        if (end < 0)
            return false;
        for (const QByteArray& line : output.left(end).split('\n')) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }
    QStringList lines_after(const QByteArray& prefix) const
    {
        QStringList out;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith(prefix))
                out << QString::fromUtf8(line.mid(prefix.size()));
        }
        return out;
    }
    void kill()
    {
        if (process->state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
        process->waitForFinished(10000);
    }
    ~ChildWindow() { kill(); }
};

// A second window in the fixture's home, started later, after its offer.
std::unique_ptr<Notepad> offer_in_a_later_window(const WindowFixture& f)
{
    auto later = std::make_unique<Notepad>(std::nullopt, true, home_environment(f.home.path(), f.prompts, f.desktop));
    NotepadProbe(*later).recovery_offer().offer(true);
    return later;
}

} // namespace

class TestRecoveryOffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Open: the first ticked copy becomes this empty window's untitled, modified document and
    // its recovery copy; every further one goes to a new window under this process's name.
    void open_takes_the_first_copy_here_and_the_rest_to_new_windows()
    {
        WindowFixture f;
        const QString home = f.home.path();
        left_copy(home, 100001, QByteArray("Chapter one\n\xe0\xae\xa4\xe0\xae\xae\xe0\xae\xbf\xe0\xae\xb4\xe0\xaf\x8d "
                                           "and English\n"),
                  300);
        left_copy(home, 100002, "Second piece\n", 200);
        left_copy(home, 100003, "Not chosen\n", 100);
        f.prompts->answer_items(0, {0, 1});

        NotepadProbe(*f.window).recovery_offer().offer(true);

        const ScriptedPrompts::Record& box = f.prompts->last();
        QCOMPARE(box.kind, QStringLiteral("choose_items"));
        QCOMPARE(box.title, TITLE);
        QCOMPARE(box.buttons, (QStringList{"Open", "Keep for Later", "Delete"}));
        QCOMPARE(box.default_button, QStringLiteral("Open"));
        QCOMPARE(f.prompts->last_items().size(), 3);
        QVERIFY2(f.prompts->last_items()[0].endsWith(QStringLiteral(" — Chapter one")), qPrintable(f.prompts->last_items()[0]));
        QVERIFY(f.prompts->last_items()[2].endsWith(QStringLiteral(" — Not chosen")));

        Notepad& w = *f.window;
        QCOMPARE(w.editor->documentText(), QString::fromUtf8("Chapter one\nதமிழ் and English\n"));
        QVERIFY(w.editor->document()->isModified());
        QVERIFY(!NotepadProbe(w).document().current_path);
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled* - Kavrel"));
        const std::optional<QString> own = NotepadProbe(w).autosaver().recovery_path();
        QVERIFY(own);
        QCOMPARE(recovery_copy_pid(QFileInfo(*own).fileName()).value_or(-1), QCoreApplication::applicationPid());

        QCOMPARE(f.desktop->launches.size(), 1);
        const QStringList args = f.desktop->launches[0].arguments;
        QCOMPARE(args.size(), 1);
        QVERIFY(args[0].startsWith(QLatin1String(OPEN_RECOVERY_COPY_FLAG)));
        const QString handed = args[0].mid(qsizetype(sizeof(OPEN_RECOVERY_COPY_FLAG)) - 1);
        QCOMPARE(read_bytes(handed), QByteArray("Second piece\n"));
        QCOMPARE(recovery_copy_pid(QFileInfo(handed).fileName()).value_or(-1), QCoreApplication::applicationPid());
        QVERIFY(folder_names(home).contains(recovery_file_name(999999999, 100003)));

        // The next save asks where, and succeeding removes the adopted copy.
        const QString target = QDir(home).filePath(QStringLiteral("saved.txt"));
        f.prompts->answer_path(target);
        QVERIFY(w.save_file());
        QVERIFY(!QFileInfo::exists(*own));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // A window that already holds work sends every copy to a new window.
    void a_window_with_work_sends_every_copy_away()
    {
        WindowFixture f;
        left_copy(f.home.path(), 100001, "left behind", 10);
        f.window->editor->textCursor().insertText(QStringLiteral("my own text"));
        f.prompts->answer_items(0, {0});
        NotepadProbe(*f.window).recovery_offer().offer(false);
        QCOMPARE(f.window->editor->documentText(), QStringLiteral("my own text"));
        QCOMPARE(f.desktop->launches.size(), 1);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // The window started for a handed-over copy makes it its own; a path outside the recovery
    // folder, or not a recovery copy, is neither renamed nor read.
    void a_handed_over_copy_opens_only_from_the_recovery_folder_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("opens");
        QTest::newRow("recovery copy") << "Documents/Kavrel/recovery-4242-100001.txt" << true;
        QTest::newRow("outside the folder") << "elsewhere/recovery-4242-100001.txt" << false;
        QTest::newRow("not a recovery copy") << "Documents/Kavrel/writer_mode.json" << false;
    }
    void a_handed_over_copy_opens_only_from_the_recovery_folder()
    {
        QFETCH(QString, where);
        QFETCH(bool, opens);
        WindowFixture f;
        const QString path = f.write_file(where, "handed over");
        f.window->open_handed_over_copy(path);
        QCOMPARE(QFileInfo::exists(path), !opens);
        QCOMPARE(f.window->editor->documentText(), opens ? QStringLiteral("handed over") : QString());
        QCOMPARE(f.window->editor->document()->isModified(), opens);
        // Such a window offers nothing more itself.
        NotepadProbe(*f.window).recovery_offer().offer(true);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // Keep for Later leaves every copy as it was, and the offer comes once per window.
    void keep_for_later_leaves_the_copies()
    {
        WindowFixture f;
        const QString copy = left_copy(f.home.path(), 100001, "keep me", 10);
        f.prompts->answer_items(1, {0});
        NotepadProbe(*f.window).recovery_offer().offer(true);
        NotepadProbe(*f.window).recovery_offer().offer(true);
        QCOMPARE(read_bytes(copy), QByteArray("keep me"));
        QVERIFY(!f.window->editor->document()->isModified());
        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // Delete asks first; Cancel goes back to the list, Yes deletes only the ticked copies.
    void delete_asks_first_and_deletes_the_ticked_copies()
    {
        WindowFixture f;
        const QString first = left_copy(f.home.path(), 100001, "first", 20);
        const QString second = left_copy(f.home.path(), 100002, "second", 10);
        f.prompts->answer_items(2, {1});
        f.prompts->answer_button(StandardButton::Cancel);
        f.prompts->answer_items(2, {1});
        f.prompts->answer_button(StandardButton::Yes);
        NotepadProbe(*f.window).recovery_offer().offer(true);

        const QList<ScriptedPrompts::Record>& records = f.prompts->records();
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[1].kind, QStringLiteral("warning-question"));
        QCOMPARE(records[1].title, TITLE);
        QCOMPARE(records[1].text, QStringLiteral("Delete the chosen copy for good?\n\nThe text in it will be lost."));
        QCOMPARE(records[1].default_button, QStringLiteral("Cancel"));
        QVERIFY(QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(second));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // Showing the window is what brings the offer; with nothing left behind nothing is asked.
    void the_offer_comes_when_the_window_is_shown()
    {
        WindowFixture f;
        left_copy(f.home.path(), 100001, "after a crash", 10);
        f.prompts->answer_items(0, {0});
        f.window->show();
        QTRY_COMPARE(f.window->editor->documentText(), QStringLiteral("after a crash"));

        WindowFixture clean;
        clean.window->show();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(NotepadProbe(*clean.window).recovery_offer().offered());
        QCOMPARE(clean.prompts->records().size(), 0);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // A running window's recovery copy is never offered; once that window is killed, it is.
    void a_running_windows_copy_is_offered_only_after_it_died()
    {
        WindowFixture f;
        const QString home = f.home.path();
        ChildWindow child;
        QVERIFY(child.start({QStringLiteral("recovery"), home, QStringLiteral("typed in the other window")}));
        QVERIFY(child.wait_for(QByteArray("/")));
        const QString copy = QString::fromUtf8(child.output.trimmed());
        QTRY_COMPARE(read_bytes(copy), QByteArray("typed in the other window"));

        NotepadProbe(*f.window).recovery_offer().offer(true);
        QCOMPARE(f.prompts->records().size(), 0);

        child.kill();
        f.prompts->answer_items(0, {0});
        const std::unique_ptr<Notepad> later = offer_in_a_later_window(f);
        QCOMPARE(f.prompts->last_items().size(), 1);
        QCOMPARE(later->editor->documentText(), QStringLiteral("typed in the other window"));
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // A failure copy that a running window wrote is that window's; after the window is killed
    // it is offered like a recovery copy.
    void a_running_windows_failure_copy_waits_for_it()
    {
        WindowFixture f;
        const QString home = f.home.path();
        ChildWindow child;
        QVERIFY(child.start({QStringLiteral("recovery"), home, QStringLiteral("x")}));
        QVERIFY(child.wait_for(QByteArray("/")));
        const qint64 pid = child.process->processId();
        const QString failure = QDir(app_data(home)).filePath(QStringLiteral("unsaved-notes-20260101-101010.txt"));
        write_bytes(failure, "kept after a failed autosave");
        note_window_copy(app_data(home), pid, failure);

        NotepadProbe(*f.window).recovery_offer().offer(true);
        QCOMPARE(f.prompts->records().size(), 0);

        child.kill();
        f.prompts->answer_items(1, {});
        offer_in_a_later_window(f);
        QCOMPARE(f.prompts->last_items().size(), 2);
        QVERIFY(f.prompts->last_items().join(QLatin1Char('\n')).contains(QStringLiteral("kept after a failed autosave")));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // While one window decides, a window starting beside it offers nothing.
    void no_offer_while_another_window_decides()
    {
        WindowFixture f;
        left_copy(f.home.path(), 100001, "one", 10);
        QLockFile deciding(QDir(app_data(f.home.path())).filePath(QStringLiteral("locks/recovery-offer.lock")));
        QVERIFY(deciding.tryLock(0));
        NotepadProbe(*f.window).recovery_offer().offer(true);
        QCOMPARE(f.prompts->records().size(), 0);
    }

    // Two real windows starting at once, both answering Open: every copy is offered by exactly
    // one of them and ends up in exactly one window.
    void two_windows_starting_at_once_never_offer_the_same_copy()
    {
        QTemporaryDir home;
        QStringList texts;
        for (int i = 0; i < 6; ++i) {
            texts << QStringLiteral("piece %1").arg(i);
            left_copy(home.path(), 100001 + i, texts.last().toUtf8(), 60 - i);
        }
        ChildWindow a, b;
        QVERIFY(a.start({QStringLiteral("offer"), home.path()}));
        QVERIFY(b.start({QStringLiteral("offer"), home.path()}));
        QVERIFY(a.wait_for("done"));
        QVERIFY(b.wait_for("done"));

        const QStringList offered_a = a.lines_after("offered "), offered_b = b.lines_after("offered ");
        QCOMPARE(offered_a.size() + offered_b.size(), 6);
        QVERIFY(QSet<QString>(offered_a.begin(), offered_a.end())
                    .intersect(QSet<QString>(offered_b.begin(), offered_b.end()))
                    .isEmpty());
        QStringList received = a.lines_after("here ") + b.lines_after("here ");
        for (const QString& handed : a.lines_after("handed ") + b.lines_after("handed ")) {
            const QString path = handed.mid(qsizetype(sizeof(OPEN_RECOVERY_COPY_FLAG)) - 1);
            received << QString::fromUtf8(read_bytes(path));
        }
        received.sort();
        QCOMPARE(received, texts);
        // Every copy now carries the name of a window that runs.
        for (const QString& name : folder_names(home.path())) {
            const qint64 pid = recovery_copy_pid(name).value_or(-1);
            QVERIFY2(pid == a.process->processId() || pid == b.process->processId(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TestRecoveryOffer)
#include "test_recovery_offer.moc"
