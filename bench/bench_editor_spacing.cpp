// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into a 5 MiB Tamil/English document at double line spacing compared with single
// spacing, in the same run: one character inserted in the middle of the document, the edited
// paragraph laid out again and the viewport painted. Spacing moves the lines of the edited
// paragraph only; it must not lay the whole document out again per keystroke, so double
// spacing may cost at most 1.5 times what single spacing costs.
#include "bench_support.h"
#include "bench_widget_main.h"
#include "editor/code_editor.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace kavrel;

namespace {

constexpr const char* DATA_FILE = "mixed_10MiB.txt";
constexpr qsizetype DOCUMENT_BYTES = 5 * 1024 * 1024;
constexpr double MAX_RATIO = 1.5;

const QString& document_text()
{
    static const QString text = bench::text_prefix(DATA_FILE, DOCUMENT_BYTES);
    return text;
}

// A shown editor of the window's size holding the document, the caret in the middle of it.
std::unique_ptr<CodeEditor> editor_with_document(double spacing_percent)
{
    auto editor = std::make_unique<CodeEditor>();
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Tamil")});
    font.setPixelSize(16);
    editor->setFont(font);
    editor->resize(1000, 650);
    editor->setPlainText(document_text());
    editor->setLineSpacingPercent(spacing_percent);
    editor->show();

    // The middle of the middle paragraph's text, so every keystroke edits a long paragraph.
    const QTextBlock middle = editor->document()->findBlock(editor->document()->characterCount() / 2);
    QTextCursor cursor(middle);
    cursor.setPosition(middle.position() + middle.length() / 2);
    editor->setTextCursor(cursor);
    editor->centerCursor();
    QCoreApplication::processEvents();
    editor->viewport()->repaint();
    return editor;
}

void type_in_the_middle(benchmark::State& state, double spacing_percent)
{
    if (document_text().isEmpty()) {
        bench::skip_missing_data(state, DATA_FILE);
        return;
    }
    const std::unique_ptr<CodeEditor> editor = editor_with_document(spacing_percent);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor.get(), &press);
        editor->viewport()->repaint();
    }
    state.counters["document_chars"] = static_cast<double>(editor->document()->characterCount());
}

void BM_type_single_spacing(benchmark::State& state) { type_in_the_middle(state, 100.0); }
void BM_type_double_spacing(benchmark::State& state) { type_in_the_middle(state, 200.0); }

BENCHMARK(BM_type_single_spacing)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_type_double_spacing)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    bench::RecordingReporter reporter;
    if (const int status = bench::run_widget_benchmarks(argc, argv, &reporter))
        return status;

    const double single = reporter.time_of("BM_type_single_spacing");
    const double doubled = reporter.time_of("BM_type_double_spacing");
    if (single <= 0 || doubled <= 0)
        return 0; // filtered out or skipped: nothing to compare
    const double ratio = doubled / single;
    std::printf("double/single spacing time per keystroke: %.3f (limit %.1f)\n", ratio, MAX_RATIO);
    return ratio <= MAX_RATIO ? 0 : 1;
}
