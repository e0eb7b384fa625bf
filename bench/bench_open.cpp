// SPDX-License-Identifier: GPL-3.0-or-later
// The whole open of a 50 MiB Tamil/English file as the user meets it: read, decode, newline
// unification, text into the editor and the first paint of the window.
#include "bench_support.h"
#include "bench_widget_main.h"
#include "app/notepad.h"
#include "support/notepad_probe.h"
#include "editor/code_editor.h"
#include "documents/document_loader.h"

#include <QPlainTextDocumentLayout>
#include <QSignalBlocker>
#include <QTextDocument>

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

// Linux only: restarts the peak (VmHWM) at the present resident size, and reads it.
void reset_peak_rss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A size line of /proc/self/status ("VmHWM", "VmRSS") in MiB.
double status_mib(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// An empty window on screen, its home and program folder in `places`, which keeps the settings
// file out of the build tree.
std::unique_ptr<Notepad> shown_window(const QTemporaryDir& places)
{
    NotepadEnvironment env;
    env.home_dir = places.path();
    env.program_dir = places.path();
    auto window = std::make_unique<Notepad>(std::nullopt, false, env);
    window->show();
    QCoreApplication::processEvents();
    return window;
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
        QTemporaryDir places;
        std::unique_ptr<Notepad> window = shown_window(places);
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

// The steps of that open one by one, each timed alone on the same file: reading and decoding
// (what the background load takes off the window's thread), the text into the editor, the
// line spacing applied again and the first counts.
// BareInsert puts the same text into a QTextDocument of its own with the toolkit's plain-text
// layout and nothing listening: what the toolkit's insertion costs by itself, set beside
// InsertText, which adds the editor and whatever listens to its document.
enum class OpenStep { ReadAndDecode, InsertText, ApplySpacing, FirstCounts, BareInsert };

void BM_OpenStep(benchmark::State& state)
{
    if (!QFileInfo::exists(kFile)) {
        state.SkipWithError("benchmark text missing: run scripts/bench-data first");
        return;
    }
    const auto step = static_cast<OpenStep>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir places;
        std::unique_ptr<Notepad> window = shown_window(places);
        NotepadProbe probe(*window);
        auto load = [&] { return load_text_document({kFile, places.path(), places.path(), false}); };
        std::variant<LoadedDocument, UserMessage> loaded;
        if (step != OpenStep::ReadAndDecode)
            loaded = load();
        const auto insert = [&] {
            const QSignalBlocker blocker(window->editor);
            window->editor->setPlainText(std::get<LoadedDocument>(loaded).text);
            std::get<LoadedDocument>(loaded).text = QString();
        };
        if (step == OpenStep::ApplySpacing || step == OpenStep::FirstCounts)
            insert();
        const double rss_before = status_mib("VmRSS");
        reset_peak_rss();
        state.ResumeTiming();

        switch (step) {
        case OpenStep::ReadAndDecode:
            loaded = load();
            break;
        case OpenStep::InsertText:
            insert();
            break;
        case OpenStep::ApplySpacing:
            probe.view()._set_line_spacing_preset(probe.view().line_spacing_preset(), false, false);
            window->editor->viewport()->repaint();
            break;
        case OpenStep::FirstCounts:
            probe.counters()._update_status_bar();
            break;
        case OpenStep::BareInsert: {
            QTextDocument bare;
            bare.setDocumentLayout(new QPlainTextDocumentLayout(&bare));
            bare.setUndoRedoEnabled(false);
            bare.setPlainText(std::get<LoadedDocument>(loaded).text);
            benchmark::DoNotOptimize(bare.blockCount());
            break;
        }
        }

        state.PauseTiming();
        state.counters["added_peak_MiB"] = status_mib("VmHWM") - rss_before;
        if (!std::holds_alternative<LoadedDocument>(loaded))
            state.SkipWithError("open failed");
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStep)
    ->ArgName("step")
    ->Arg(int(OpenStep::ReadAndDecode))
    ->Arg(int(OpenStep::InsertText))
    ->Arg(int(OpenStep::ApplySpacing))
    ->Arg(int(OpenStep::FirstCounts))
    ->Arg(int(OpenStep::BareInsert))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
