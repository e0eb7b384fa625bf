// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's refresh on a 10 MiB mixed Tamil/English document, the way the counter timer
// runs it: one _update_status_bar of the counters after a one-character edit (it reads the counts
// kept per paragraph), with the default counters and with all four counters on. Beside it the
// refresh with nothing changed (a caret move), which must cost next to nothing because it counts
// nothing, and the copy of the document's text that a full recount would start from.
#include "app/notepad.h"
#include "support/notepad_probe.h"
#include "bench_support.h"
#include "bench_widget_main.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using namespace kavrel;

namespace {

const char* const data_path = KAVREL_BENCH_DATA_DIR "/mixed_10MiB.txt";

// A window in a temporary home holding the document, or null after marking the benchmark
// skipped when the generated data is missing.
struct Window {
    QTemporaryDir home;
    std::unique_ptr<Notepad> notepad;
};

std::unique_ptr<Window> window_with_document(benchmark::State& state, bool reading_time)
{
    if (!QFile::exists(QString::fromUtf8(data_path))) {
        bench::skip_missing_data(state, "mixed_10MiB.txt");
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    NotepadEnvironment env;
    env.home_dir = window->home.path();
    env.program_dir = window->home.path();
    window->notepad = std::make_unique<Notepad>(std::nullopt, false, env);
    Notepad& w = *window->notepad;
    const NotepadProbe probe(w);
    probe.change_preferences([reading_time](Preferences& p) { p.reading_time_enabled = reading_time; });
    if (!probe._open_file_path(QString::fromUtf8(data_path), false, false)) {
        state.SkipWithError("the document did not open");
        return nullptr;
    }
    return window;
}

// One character typed into, or taken out of, the middle of the document; the counter timer
// that the edit starts is stopped so that only the measured call counts.
void edit_one_character(Notepad& w, bool insert)
{
    QTextCursor cursor(w.editor->document());
    cursor.setPosition(w.editor->document()->characterCount() / 2);
    if (insert)
        cursor.insertText(QStringLiteral("x"));
    else
        cursor.deletePreviousChar();
    NotepadProbe(w).counters().status_update_timer()->stop();
}

void BM_update_status_bar_after_edit(benchmark::State& state)
{
    const std::unique_ptr<Window> window = window_with_document(state, state.range(0) != 0);
    if (!window)
        return;
    Notepad& w = *window->notepad;
    const NotepadProbe probe(w);
    bool insert = true;
    for (auto _ : state) {
        edit_one_character(w, insert);
        insert = !insert;
        const auto start = std::chrono::steady_clock::now();
        probe.counters()._update_status_bar();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    state.counters["document_chars"] = static_cast<double>(w.editor->document()->characterCount());
    state.SetLabel(probe.counters().words_label->text().toStdString());
}
BENCHMARK(BM_update_status_bar_after_edit)
    ->ArgName("reading_time")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_update_status_bar_unchanged(benchmark::State& state)
{
    const std::unique_ptr<Window> window = window_with_document(state, true);
    if (!window)
        return;
    Notepad& w = *window->notepad;
    for (auto _ : state)
        NotepadProbe(w).counters()._update_status_bar();
}
BENCHMARK(BM_update_status_bar_unchanged)->Unit(benchmark::kMicrosecond);

// The copy of the document's text that a full recount starts from, for scale.
void BM_document_text(benchmark::State& state)
{
    const std::unique_ptr<Window> window = window_with_document(state, false);
    if (!window)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(window->notepad->editor->documentText());
}
BENCHMARK(BM_document_text)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
