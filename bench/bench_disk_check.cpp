// SPDX-License-Identifier: GPL-3.0-or-later
// The look at the open file that runs on every change event and window activation, at the
// largest file that opens (50 MiB): the stat alone when nothing moved, the hash read when only
// the times moved (once, since the stamp is then renewed), and what the hash adds to a read.
#include "documents/disk_snapshot.h"
#include "documents/document_loader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

// A 50 MiB file of Tamil and English lines in a temporary folder, with its snapshot as read.
struct LargeFile {
    QTemporaryDir dir;
    QString path;
    DiskSnapshot read;

    LargeFile()
    {
        path = dir.filePath(QStringLiteral("large.txt"));
        const QByteArray line = QStringLiteral("தமிழ் நாடு is a state of India, பெரிய மாநிலம்.\n").toUtf8();
        QByteArray bytes = line.repeated(MAX_OPEN_FILE_BYTES / line.size());
        bytes.resize(MAX_OPEN_FILE_BYTES, '\n');
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write %s", qPrintable(path));
        file.close();
        auto loaded = load_text_document({path, QDir::homePath(), QDir::currentPath(), false});
        read = std::get<LoadedDocument>(loaded).disk;
    }
};

LargeFile& large_file()
{
    static LargeFile file;
    return file;
}

// Nothing moved: what a window activation or a change elsewhere in the folder costs.
void BM_check_unchanged_50mib(benchmark::State& state)
{
    LargeFile& file = large_file();
    for (auto _ : state) {
        const DiskVerdict verdict = check_disk_snapshot(file.read, file.path);
        if (verdict.change != DiskChange::Unchanged)
            state.SkipWithError("not unchanged");
        benchmark::DoNotOptimize(verdict);
    }
}
BENCHMARK(BM_check_unchanged_50mib)->Unit(benchmark::kMicrosecond);

// Only the times moved (touch): the file is read once to compare its hash.
void BM_check_touched_50mib(benchmark::State& state)
{
    LargeFile& file = large_file();
    DiskSnapshot older = file.read;
    older.stamp.file.modified_ns -= 1;
    for (auto _ : state) {
        const DiskVerdict verdict = check_disk_snapshot(older, file.path);
        if (verdict.change != DiskChange::Touched)
            state.SkipWithError("not touched");
        benchmark::DoNotOptimize(verdict);
    }
}
BENCHMARK(BM_check_touched_50mib)->Unit(benchmark::kMillisecond);

// The hash alone over 50 MiB in memory: what remembering the bytes adds to an open or a save.
void BM_hash_50mib(benchmark::State& state)
{
    const QByteArray bytes(MAX_OPEN_FILE_BYTES, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(DiskHasher::of(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_hash_50mib)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
