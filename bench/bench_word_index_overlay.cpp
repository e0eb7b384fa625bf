// SPDX-License-Identifier: GPL-3.0-or-later
// The word index overlay over a 5 MiB Tamil/English document, with a viewport in the middle
// of it showing about 400 words: a whole repaint of the overlay with the word cache rebuilt
// first (as after an edit burst), the same repaint with the cache current (scrolling), one
// whose labels were never drawn before, and the rebuild alone. Limits: the rebuild under 50 ms, the repaint without it under 8 ms.
#include "analysis/paragraph_counts.h"
#include "bench_support.h"
#include "bench_widget_main.h"
#include "editor/code_editor.h"
#include "editor/word_index_overlay.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>

#include <cstdio>
#include <memory>

using namespace kavrel;

namespace {

constexpr const char* DATA_FILE = "mixed_10MiB.txt";
constexpr qsizetype DOCUMENT_BYTES = 5 * 1024 * 1024;
constexpr double MAX_REBUILD_MS = 50.0;
constexpr double MAX_REPAINT_MS = 8.0;

// The editor with the per-paragraph counts the window's counters keep on its document, which
// the overlay's numbering reads.
struct Fixture {
    CodeEditor editor;
    ParagraphCounts counts{editor.document()};
    QImage target;
};

// A shown editor holding the document with the overlay on, scrolled to the middle; null after
// marking the benchmark skipped when the generated text is missing.
std::unique_ptr<Fixture> overlay_on_document(benchmark::State& state)
{
    static const QString text = bench::text_prefix(DATA_FILE, DOCUMENT_BYTES);
    if (text.isEmpty()) {
        bench::skip_missing_data(state, DATA_FILE);
        return nullptr;
    }
    auto f = std::make_unique<Fixture>();
    CodeEditor& editor = f->editor;
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Tamil")});
    font.setPixelSize(16);
    editor.setFont(font);
    editor.resize(1000, 820);
    editor.setPlainText(text);
    editor.show();
    editor.setWordIndexVisible(true);
    QTextCursor middle(editor.document()->findBlock(editor.document()->characterCount() / 2));
    editor.setTextCursor(middle);
    editor.centerCursor();
    QCoreApplication::processEvents();
    f->target = QImage(editor.wordIndexOverlay()->size(), QImage::Format_ARGB32_Premultiplied);
    return f;
}

// One whole paint of the overlay, as the toolkit asks for it after a scroll or a burst.
void paint_overlay(Fixture& f)
{
    f.target.fill(Qt::transparent);
    f.editor.wordIndexOverlay()->render(&f.target, QPoint(), QRegion(), QWidget::DrawChildren);
}

void count_labels(benchmark::State& state, Fixture& f)
{
    WordIndexOverlay& overlay = *f.editor.wordIndexOverlay();
    state.counters["labels"] = static_cast<double>(overlay._build_draw_items(overlay.rect()).size());
}

void BM_overlay_repaint_with_rebuild(benchmark::State& state)
{
    const std::unique_ptr<Fixture> f = overlay_on_document(state);
    if (!f)
        return;
    for (auto _ : state) {
        f->editor.wordIndexOverlay()->invalidate_cache();
        paint_overlay(*f);
    }
    count_labels(state, *f);
}
BENCHMARK(BM_overlay_repaint_with_rebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_overlay_repaint(benchmark::State& state)
{
    const std::unique_ptr<Fixture> f = overlay_on_document(state);
    if (!f)
        return;
    paint_overlay(*f);
    for (auto _ : state)
        paint_overlay(*f);
    count_labels(state, *f);
}
BENCHMARK(BM_overlay_repaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole repaint whose labels were never drawn before (as after an edit that renumbers every
// visible word): the label colour alternates, so every label is drawn afresh.
void BM_overlay_repaint_new_labels(benchmark::State& state)
{
    const std::unique_ptr<Fixture> f = overlay_on_document(state);
    if (!f)
        return;
    bool yellow = false;
    for (auto _ : state) {
        yellow = !yellow;
        f->editor.setWordIndexColorName(yellow ? QStringLiteral("yellow") : QStringLiteral("white"));
        paint_overlay(*f);
    }
    count_labels(state, *f);
}
BENCHMARK(BM_overlay_repaint_new_labels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The label rectangles alone (the caret rectangles of every visible word), for scale.
void BM_overlay_draw_items(benchmark::State& state)
{
    const std::unique_ptr<Fixture> f = overlay_on_document(state);
    if (!f)
        return;
    WordIndexOverlay& overlay = *f->editor.wordIndexOverlay();
    for (auto _ : state)
        benchmark::DoNotOptimize(overlay._build_draw_items(overlay.rect()));
}
BENCHMARK(BM_overlay_draw_items)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_overlay_cache_rebuild(benchmark::State& state)
{
    const std::unique_ptr<Fixture> f = overlay_on_document(state);
    if (!f)
        return;
    WordIndexOverlay& overlay = *f->editor.wordIndexOverlay();
    for (auto _ : state) {
        overlay.invalidate_cache();
        benchmark::DoNotOptimize(overlay._cache_entry(0));
    }
    state.counters["blocks"] = f->editor.document()->blockCount();
}
BENCHMARK(BM_overlay_cache_rebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    bench::RecordingReporter reporter;
    if (const int status = bench::run_widget_benchmarks(argc, argv, &reporter))
        return status;
    bool within = true;
    const auto judge = [&](const char* name, double limit_ms) {
        const double ms = reporter.time_of(name);
        if (ms <= 0)
            return; // filtered out or skipped
        std::printf("%s: %.2f ms (limit %.0f ms)\n", name, ms, limit_ms);
        within = within && ms < limit_ms;
    };
    judge("BM_overlay_cache_rebuild", MAX_REBUILD_MS);
    judge("BM_overlay_repaint", MAX_REPAINT_MS);
    return within ? 0 : 1;
}
