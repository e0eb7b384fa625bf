// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into a 5 MiB Tamil/English document at double line spacing compared with single
// spacing, in the same run: one character inserted in the middle of the document, the edited
// paragraph laid out again and the viewport painted. Spacing moves the lines of the edited
// paragraph only; it must not lay the whole document out again per keystroke, so double
// spacing may cost at most 1.5 times what single spacing costs.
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

const char* const data_path = KAVREL_BENCH_DATA_DIR "/mixed_10MiB.txt";
constexpr qsizetype DOCUMENT_BYTES = 5 * 1024 * 1024;
constexpr double MAX_RATIO = 1.5;

// The first 5 MiB of the generated text, cut after the last complete line; empty when the
// data is missing.
const QString& document_text()
{
    static const QString text = [] {
        QFile file(QString::fromUtf8(data_path));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QByteArray bytes = file.read(DOCUMENT_BYTES);
        const qsizetype last_line_end = bytes.lastIndexOf('\n');
        if (last_line_end >= 0)
            bytes.truncate(last_line_end);
        return QString::fromUtf8(bytes);
    }();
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
        state.SkipWithError((std::string(data_path)
                             + " is missing: run scripts/bench-data DIR and configure with "
                               "-DKAVREL_BENCH_DATA_DIR=DIR")
                                .c_str());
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

// Keeps the time of every run besides printing it, so the ratio can be judged at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of the benchmark whose name (before any "/" arguments) is `name`; 0 when it did not run.
    double time_of(const std::string& name) const
    {
        for (const auto& [full_name, time] : times) {
            if (full_name == name || full_name.rfind(name + "/", 0) == 0)
                return time;
        }
        return 0.0;
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double single = reporter.time_of("BM_type_single_spacing");
    const double doubled = reporter.time_of("BM_type_double_spacing");
    if (single <= 0 || doubled <= 0)
        return 0; // filtered out or skipped: nothing to compare
    const double ratio = doubled / single;
    std::printf("double/single spacing time per keystroke: %.3f (limit %.1f)\n", ratio, MAX_RATIO);
    return ratio <= MAX_RATIO ? 0 : 1;
}
