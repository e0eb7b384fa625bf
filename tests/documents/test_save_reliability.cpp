// SPDX-License-Identifier: GPL-3.0-or-later
// A process saving in a loop is killed at random moments; the file it saves must always be
// one whole document, never a mixture or a truncated one.
#include "documents/atomic_write.h"
#include "killed_child.h"
#include "save_loop_document.h"
#include "support/test_files.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>


using namespace kavrel;
using namespace kavrel::test;

class TestSaveReliability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killed_saver_leaves_whole_file()
    {
        constexpr int rounds = 220;
        constexpr quint32 seed = 20250214;
        QRandomGenerator random(seed);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("document.txt"));
        QVERIFY(atomic_write_text(target, save_loop_document(0)));
        qint64 last = 0;
        int mid_write = 0;
        int killed_before_first_save = 0;
        QStringList left_before; // temporary files the killed saves have left so far

        for (int round = 0; round < rounds; ++round) {
            // Let it finish a few saves (sometimes none), then kill it at a random moment.
            const int reports_first = static_cast<int>(random.bounded(3));
            const qint64 pause_us = random.bounded(3000);
            const KilledChild round_result = start_and_kill(QStringLiteral(KAVREL_SAVE_LOOP_HELPER),
                                                            {target, QString::number(last + 1)}, reports_first, 5000,
                                                            pause_us, last);
            QVERIFY2(round_result.error.isEmpty(), qPrintable(round_result.error));
            const qint64 reported = round_result.reported;
            if (reported == last)
                ++killed_before_first_save;

            // Whole, and either the last reported save or the one after it.
            const QByteArray bytes = read_bytes(target);
            const qint64 index = save_loop_index(bytes);
            QVERIFY2(index == reported || index == reported + 1,
                     qPrintable(QStringLiteral("round %1: file holds %2, last reported save %3")
                                    .arg(round).arg(index).arg(reported)));
            QVERIFY2(bytes == encode_text_for_disk(save_loop_document(index)),
                     qPrintable(QStringLiteral("round %1: document %2 is not whole").arg(round).arg(index)));
            const bool saved_this_round = reported > last;
            last = index;

            // A temporary file left behind means the kill came while a save was under way. The
            // next save that finishes removes it, since its process is gone: one that finished
            // this round left nothing of the rounds before.
            const QStringList leftovers = QDir(dir.path()).entryList({QStringLiteral("*.tmp~")}, QDir::Files);
            for (const QString& name : leftovers) {
                if (!left_before.contains(name))
                    ++mid_write;
                else
                    QVERIFY2(!saved_this_round,
                             qPrintable(QStringLiteral("round %1: %2 outlived a save").arg(round).arg(name)));
            }
            left_before = leftovers;
        }
        // One more save, by a process that runs, clears whatever the killed ones left.
        QVERIFY(atomic_write_text(target, save_loop_document(last + 1)));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.tmp~")}, QDir::Files), QStringList());
        qInfo("%d kills (seed %u): %d landed mid-write, leaving a temporary file; %d before the first save of their "
              "process; %lld saves in all",
              rounds, seed, mid_write, killed_before_first_save, last);
        QVERIFY(mid_write > 0);
    }
};

QTEST_GUILESS_MAIN(TestSaveReliability)
#include "test_save_reliability.moc"
