// SPDX-License-Identifier: GPL-3.0-or-later
// Replace All on the 10 MiB mixed Tamil/English document as the Replace dialog runs it: every
// match replaced in one edit block, with "Replacing… N" every 50 replacements and the status
// bar painted now and then while the loop holds the event loop. Two texts: the most frequent
// word («ஒரு», about 23,000 matches) and the letter «அ» (about 51,000 matches, the 50,000 scale).
// Each run is followed, outside the timing, by one undo, which must give the text back exactly.
// Goal: under one second.
#include "app/notepad.h"
#include "bench_support.h"
#include "bench_widget_main.h"
#include "editor/code_editor.h"
#include "find/find_replace.h"
#include "support/notepad_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace kavrel;

namespace {

const char* const data_name = "mixed_10MiB.txt";

// Counts the status bar's paints while a Replace All runs.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Case {
    const char* find;
    const char* replacement;
};
const Case cases[] = {
    {"ஒரு", "ஓர்"},
    {"அ", "ஆ"},
};

void BM_replace_all(benchmark::State& state)
{
    const QString path = QString::fromStdString(bench::data_path(data_name));
    if (!QFile::exists(path)) {
        bench::skip_missing_data(state, data_name);
        return;
    }
    QTemporaryDir home;
    NotepadEnvironment env;
    env.home_dir = home.path();
    env.program_dir = home.path();
    Notepad w(std::nullopt, false, env);
    const NotepadProbe probe(w);
    if (!probe._open_file_path(path, false, false)) {
        state.SkipWithError("the document did not open");
        return;
    }
    w.show();
    // Painting reaches the status bar only once the window is on screen.
    for (int i = 0; i < 100 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString original = w.editor->documentText();
    const Case& c = cases[state.range(0)];
    PaintCounter counter;
    w.status->installEventFilter(&counter);

    int replaced = 0;
    for (auto _ : state) {
        probe.find()._on_replace_all_request(QString::fromUtf8(c.find), QString::fromUtf8(c.replacement));
        state.PauseTiming();
        replaced = w.status->currentMessage().section(u' ', 1, 1).toInt();
        w.editor->undo();
        if (w.editor->documentText() != original) {
            state.SkipWithError("one undo did not restore the text");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["replaced"] = replaced;
    state.counters["status_paints"] =
        benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
    state.SetLabel(c.find);
}
BENCHMARK(BM_replace_all)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    bench::RecordingReporter reporter;
    const int status = bench::run_widget_benchmarks(argc, argv, &reporter);
    // The goal: each Replace All under one second.
    for (const auto& [name, ms] : reporter.times) {
        if (ms >= 1000.0) {
            std::fprintf(stderr, "%s took %.0f ms, over the 1000 ms goal\n", name.c_str(), ms);
            return 1;
        }
    }
    return status;
}
