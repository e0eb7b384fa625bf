// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into the 50 MiB generated document with all four counters on, in CPU milliseconds of
// the process: one key press delivered to the editor (the edit, the layout of its paragraph and
// the kept per-paragraph counts) followed by the counters' refresh, beside, in the same run, a
// full recount of the same document as a refresh without kept counts would make (the copy of
// the text and one count of it). Also the one pass that summarises every paragraph when a whole
// new text arrives (Open, New), against the full count: the cost of a change of everything.
#include "app/notepad.h"
#include "support/notepad_probe.h"
#include "analysis/paragraph_counts.h"
#include "analysis/status_counters.h"
#include "bench_support.h"
#include "bench_widget_main.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace kavrel;

namespace {

const char* const DATA = "mixed_50MiB.txt";
const CounterFlags ALL_COUNTERS{true, true, true, true};

double cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One window holding the 50 MiB document, opened once for all the benchmarks.
struct Window {
    QTemporaryDir home;
    std::unique_ptr<Notepad> notepad;
};

Window* window(benchmark::State& state)
{
    static std::unique_ptr<Window> shared;
    if (!shared) {
        const QString path = QString::fromStdString(bench::data_path(DATA));
        if (!QFile::exists(path)) {
            bench::skip_missing_data(state, DATA);
            return nullptr;
        }
        shared = std::make_unique<Window>();
        NotepadEnvironment env;
        env.home_dir = shared->home.path();
        env.program_dir = shared->home.path();
        shared->notepad = std::make_unique<Notepad>(std::nullopt, false, env);
        const NotepadProbe probe(*shared->notepad);
        probe.change_preferences([](Preferences& p) { p.reading_time_enabled = true; });
        if (!probe._open_file_path(path, false, false)) {
            shared.reset();
            state.SkipWithError("the document did not open");
            return nullptr;
        }
        QTextCursor middle(shared->notepad->editor->document());
        middle.setPosition(shared->notepad->editor->document()->characterCount() / 2);
        shared->notepad->editor->setTextCursor(middle);
    }
    return shared.get();
}

void press(QWidget* target, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &up);
}

// A letter typed in the middle of the document (a Backspace every other time, so the document
// stays as it is), then the refresh the counter timer makes 250 ms later.
void BM_keystroke_and_refresh(benchmark::State& state)
{
    Window* w = window(state);
    if (!w)
        return;
    CodeEditor* editor = w->notepad->editor;
    StatusCounters& counters = NotepadProbe(*w->notepad).counters();
    bool letter = true;
    for (auto _ : state) {
        const double start = cpu_seconds();
        if (letter)
            press(editor, Qt::Key_A, QStringLiteral("a"));
        else
            press(editor, Qt::Key_Backspace, QString());
        counters.status_update_timer()->stop();
        counters._update_status_bar();
        state.SetIterationTime(cpu_seconds() - start);
        letter = !letter;
    }
    state.counters["document_chars"] = double(editor->document()->characterCount());
    state.SetLabel(counters.words_label->text().toStdString());
}
BENCHMARK(BM_keystroke_and_refresh)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The recount a refresh made before the counts were kept: a copy of the text, one full count.
void BM_full_recount(benchmark::State& state)
{
    Window* w = window(state);
    if (!w)
        return;
    for (auto _ : state) {
        const double start = cpu_seconds();
        benchmark::DoNotOptimize(count_text(w->notepad->editor->documentText(), ALL_COUNTERS, ReadingSpeeds{}));
        state.SetIterationTime(cpu_seconds() - start);
    }
}
BENCHMARK(BM_full_recount)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every paragraph summarised afresh, as when a whole new text is opened. The summaries it makes
// replace the window's own, so it runs last.
void BM_summarize_every_paragraph(benchmark::State& state)
{
    Window* w = window(state);
    if (!w)
        return;
    QTextDocument* document = w->notepad->editor->document();
    for (auto _ : state) {
        const double start = cpu_seconds();
        const ParagraphCounts counts(document);
        benchmark::DoNotOptimize(counts.counts(ALL_COUNTERS, ReadingSpeeds{}));
        state.SetIterationTime(cpu_seconds() - start);
    }
    state.counters["paragraphs"] = double(document->blockCount());
}
BENCHMARK(BM_summarize_every_paragraph)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
