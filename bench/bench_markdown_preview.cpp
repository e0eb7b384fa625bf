// SPDX-License-Identifier: GPL-3.0-or-later
// The Markdown preview on the generated 200,000-character document: the styled page alone,
// and the pane's whole rendering as a pause in typing starts it (text, page read into the
// pane, layout of what shows, first paint, scroll). Goal: page and pane together, which is
// BM_PreviewRendering, within 80 ms. The page is made on the render thread; the figure is the
// whole wait, from the start of the rendering to the first paint of the page it hands over.
#include "bench_support.h"
#include "bench_widget_main.h"
#include "editor/code_editor.h"
#include "markdown/markdown_html.h"
#include "markdown/markdown_preview.h"
#include "markdown/markdown_renderer.h"
#include "ui/desktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QSplitter>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

using namespace kavrel;

namespace {

constexpr const char* kDocument = "doc_200k.md";

QString document_text()
{
    return bench::text_prefix(kDocument, 1 << 30);
}

QFont preview_font()
{
    return QFont(QStringLiteral("Noto Sans Tamil"), 12);
}

class NoDesktop : public Desktop {
public:
    bool open_url(const QUrl&) override { return false; }
    std::optional<QString> start_detached(const QString&, const QStringList&) override { return std::nullopt; }
    bool open_folder(const QString&) override { return false; }
};

void BM_StyledHtml(benchmark::State& state)
{
    const QString text = document_text();
    if (text.isEmpty())
        return bench::skip_missing_data(state, kDocument);
    for (auto _ : state)
        benchmark::DoNotOptimize(markdown_to_styled_html(text, preview_font(), false));
}
BENCHMARK(BM_StyledHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the user waits for after the 300 ms pause: everything the pane's rendering does.
void BM_PreviewRendering(benchmark::State& state)
{
    const QString text = document_text();
    if (text.isEmpty())
        return bench::skip_missing_data(state, kDocument);
    QWidget window;
    auto* splitter = new QSplitter(&window);
    auto* editor = new CodeEditor(splitter);
    auto* pane = new QTextBrowser(splitter);
    NoDesktop desktop;
    MarkdownRenderer renderer;
    MarkdownPreview preview(editor, pane, splitter, desktop, renderer);
    bool shown = false;
    QObject::connect(&preview, &MarkdownPreview::page_shown, [&shown] { shown = true; });
    const auto render = [&] {
        shown = false;
        preview._refresh_markdown_preview();
        while (!shown)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    QAction show_command, refresh_command;
    show_command.setCheckable(true);
    preview.set_commands(&show_command, &refresh_command);
    preview.set_document_path([] { return std::optional<QString>(QStringLiteral("/bench/doc.md")); });
    editor->setPlainText(text);
    window.resize(1200, 800);
    splitter->resize(1200, 800);
    window.show();
    show_command.setChecked(true);
    render();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        render();
        pane->viewport()->repaint();
        // The replaced page goes when the event loop is back, after the user sees the new one.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["live"] = preview._preview_live ? 1 : 0;
}
BENCHMARK(BM_PreviewRendering)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
