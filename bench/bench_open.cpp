// SPDX-License-Identifier: GPL-3.0-or-later
// The whole open of a 50 MiB Tamil/English file as the user meets it: read, decode, newline
// unification, text into the editor and the first paint of the window.
#include "bench_support.h"
#include "bench_widget_main.h"
#include "app/notepad.h"
#include "support/notepad_probe.h"
#include "editor/code_editor.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace kavrel;

namespace {

const QString kFile = QStringLiteral(KAVREL_BENCH_DATA_DIR "/mixed_50MiB.txt");

double peak_rss_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_OpenFiftyMiB(benchmark::State& state)
{
    if (!QFileInfo::exists(kFile)) {
        state.SkipWithError("benchmark text missing: run scripts/bench-data first");
        return;
    }
    const double rss_before = peak_rss_mib();
    for (auto _ : state) {
        state.PauseTiming();
        // A temporary home and program folder keep the settings file out of the build tree.
        QTemporaryDir places;
        NotepadEnvironment env;
        env.home_dir = places.path();
        env.program_dir = places.path();
        auto window = std::make_unique<Notepad>(std::nullopt, false, env);
        window->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        if (!NotepadProbe(*window)._open_file_path(kFile, false, true))
            state.SkipWithError("open failed");
        window->editor->viewport()->repaint();

        state.PauseTiming();
        benchmark::DoNotOptimize(window->editor->document()->characterCount());
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MiB"] = peak_rss_mib();
    state.counters["rss_before_MiB"] = rss_before;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFileInfo(kFile).size());
}
BENCHMARK(BM_OpenFiftyMiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
