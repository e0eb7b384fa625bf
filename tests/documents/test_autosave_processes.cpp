// SPDX-License-Identifier: GPL-3.0-or-later
// Autosave across real processes: a window autosaving a large, changing document is killed at
// random moments and its file must always be one whole earlier version; several processes
// appending to one autosave log at once never mix their lines.
#include "documents/atomic_write.h"
#include "killed_child.h"
#include "save_loop_document.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <vector>

using namespace kavrel;
using namespace kavrel::test;

// Starts the autosave helper as separate processes and checks what they leave on disk after
// SIGKILL or after a normal exit.
class TestAutosaveProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killed_autosaving_window_leaves_one_whole_version()
    {
        constexpr int rounds = 100;
        // The fixed seed makes every run repeat the same sequence of kill timings, and the seed is
        // printed at the end.
        constexpr quint32 seed = 20250307;
        QRandomGenerator random(seed);
        QTemporaryDir home;
        const QString folder = QDir(home.path()).filePath(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QStringLiteral("document.txt"));
        // Document 0 is written first, so the file holds a whole version before the first kill.
        QVERIFY(atomic_write_text(target, save_loop_document(0)));
        // last is the index of the version found in the file after the previous round; each child
        // starts numbering from last + 1.
        qint64 last = 0;
        int mid_write = 0;

        for (int round = 0; round < rounds; ++round) {
            // Let it finish one to three autosaves, so that its window is writing, then kill it
            // at a random moment of the next ones.
            const int reports_first = 1 + static_cast<int>(random.bounded(3));
            // A random value below 4000 is passed as pause_us, so the kill timing differs from
            // round to round.
            const qint64 pause_us = random.bounded(4000);
            const QStringList arguments{QStringLiteral("loop"), home.path(), target, QString::number(last + 1)};
            const KilledChild round_result =
                start_and_kill(QStringLiteral(KAVREL_AUTOSAVE_HELPER), arguments, reports_first, 60000, pause_us, last);
            QVERIFY2(round_result.error.isEmpty(), qPrintable(round_result.error));
            const qint64 reported = round_result.reported;
            QVERIFY2(reported > last, qPrintable(QStringLiteral("round %1: no autosave reported").arg(round)));

            // One whole document: the last one reported, or the one whose write had committed
            // when the kill came.
            const QByteArray bytes = read_bytes(target);
            const qint64 index = save_loop_index(bytes);
            // reported + 1 allows for a write that committed between the last report and the kill.
            QVERIFY2(index == reported || index == reported + 1,
                     qPrintable(QStringLiteral("round %1: file holds %2, last reported autosave %3")
                                    .arg(round)
                                    .arg(index)
                                    .arg(reported)));
            // A byte-for-byte match with the encoded document rules out a torn or mixed file even
            // when the index is right.
            QVERIFY2(bytes == encode_text_for_disk(save_loop_document(index)),
                     qPrintable(QStringLiteral("round %1: document %2 is not whole").arg(round).arg(index)));
            // The next round goes on from whichever version survived.
            last = index;

            // Besides the document, at most the temporary file of the write that was cut short.
            const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& name : entries) {
                if (name == QLatin1String("document.txt"))
                    continue;
                QVERIFY2(name.endsWith(QLatin1String(".tmp~")), qPrintable(name));
                ++mid_write;
                // Leftovers are removed so that each round counts only its own.
                QVERIFY(QDir(folder).remove(name));
            }
        }
        qInfo("%d kills (seed %u): %d landed mid-write, leaving a temporary file; %lld autosaves in all", rounds, seed,
              mid_write, last);
        // At least one of the 100 kills must land mid-write, or the interrupted case was never
        // exercised.
        QVERIFY(mid_write > 0);
    }

    void killed_window_leaves_its_recovery_copy()
    {
        QTemporaryDir home;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString text = QStringLiteral("வரைவு: never saved");
        child.start(QStringLiteral(KAVREL_AUTOSAVE_HELPER), {QStringLiteral("recovery"), home.path(), text});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        QByteArray output;
        // Reads until a full line arrives, the child stops, or 60 seconds pass without output.
        while (!output.contains('\n') && child.state() == QProcess::Running && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        const QString copy = QString::fromLocal8Bit(output.trimmed());
        QVERIFY2(!copy.isEmpty(), "no recovery copy reported");
        const qint64 pid = child.processId();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        QVERIFY(child.waitForFinished(10000));

        // The copy outlives the window, in the recovery folder, for the user to find.
        QCOMPARE(QFileInfo(copy).absolutePath(), QDir(home.path()).filePath(QStringLiteral("Documents/Kavrel")));
        // The recovery copy's name carries the killed child's pid.
        QVERIFY(QFileInfo(copy).fileName().startsWith(QStringLiteral("recovery-%1-").arg(pid)));
        QCOMPARE(read_bytes(copy), encode_text_for_disk(text));
    }

    void log_lines_from_several_processes_never_interleave()
    {
        constexpr int processes = 4;
        constexpr int lines_per_thread = 150;
        // The thread count is set by the helper; this constant is only used to check the result.
        constexpr int threads_per_process = 3;
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("settings/kavrel_autosave_2025-03-07.log"));
        std::vector<std::unique_ptr<QProcess>> children;
        for (int p = 0; p < processes; ++p) {
            auto child = std::make_unique<QProcess>();
            child->setProcessChannelMode(QProcess::ForwardedChannels);
            child->start(QStringLiteral(KAVREL_AUTOSAVE_HELPER),
                         {QStringLiteral("log"), log, QStringLiteral("p%1").arg(p), QString::number(lines_per_thread)});
            children.push_back(std::move(child));
        }
        for (const auto& child : children) {
            QVERIFY(child->waitForFinished(120000));
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
            QCOMPARE(child->exitCode(), 0);
        }

        static const QRegularExpression shape(
            QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[pid (\d+)\] (p\d) t(\d) n(\d+) ([a-z]+)$)"));
        QList<QByteArray> lines = read_bytes(log).split('\n');
        QVERIFY(lines.takeLast().isEmpty());
        QCOMPARE(lines.size(), processes * threads_per_process * lines_per_thread);
        QHash<QString, int> next; // per process and thread: the next line number expected
        for (const QByteArray& line : lines) {
            const QRegularExpressionMatch m = shape.match(QString::fromUtf8(line));
            QVERIFY2(m.hasMatch(), line.left(100).constData());
            const int t = m.captured(3).toInt();
            // The body is 2000 + 500 × t copies of the letter 'a' + t, so thread 2 writes 3000
            // 'c's.
            QCOMPARE(m.captured(5), QString(2000 + 500 * t, QChar(u'a' + t)));
            // The key joins pid, process tag and thread, so each writer's numbering is tracked on
            // its own and must run 0, 1, 2 and onward in order.
            const QString writer = m.captured(1) + m.captured(2) + QString::number(t);
            QCOMPARE(m.captured(4).toInt(), next[writer]++);
        }
        // All 4 × 3 = 12 writers must appear.
        QCOMPARE(next.size(), processes * threads_per_process);
    }
};

QTEST_GUILESS_MAIN(TestAutosaveProcesses)
#include "test_autosave_processes.moc"
