// SPDX-License-Identifier: GPL-3.0-or-later
// Exporting a 50-page PDF, in ms: the mixed Tamil/English prose printed as the text export does
// it (header, plain text in a fresh document, print, written file), and the generated Markdown
// document as the Markdown export does it (styled HTML in light colours, print, written file).
#include "bench_support.h"
#include "bench_widget_main.h"
#include "markdown/markdown_html.h"
#include "markdown/pdf_content.h"
#include "markdown/pdf_writer.h"

#include <QFont>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace kavrel;

namespace {

// Measures how long a 50-page PDF export takes, for plain prose and for Markdown. Each exporter
// builds a fresh QTextDocument in the shared export font and prints it to a file. fifty_pages
// first prints growing or shrinking prefixes of the data, reading the page count back with
// pdfinfo, until a prefix fills 50 pages. run_export then times repeated exports of that prefix
// into one temporary file and reports the last file's page count and size.
const char* const PROSE = "mixed_1MiB.txt";
const char* const MARKDOWN = "doc_200k.md";
constexpr int PAGES = 50;

// Both exporters use this font: as the document default and, for Markdown, also for the HTML
// styling.
QFont export_font()
{
    QFont font(QStringLiteral("Noto Sans Tamil"));
    font.setPointSize(12);
    return font;
}

using Exporter = void (*)(const QString& text, const QString& path);

void print_document(const QTextDocument& document, const QString& path)
{
    if (print_to_pdf(document, path))
        qFatal("the benchmark PDF could not be written");
}

void export_text(const QString& text, const QString& path)
{
    QTextDocument document;
    document.setDefaultFont(export_font());
    document.setPlainText(text_pdf_content(QStringLiteral("bench.txt"), text));
    print_document(document, path);
}

void export_markdown(const QString& markdown, const QString& path)
{
    QTextDocument document;
    document.setDefaultFont(export_font());
    // An empty optional ends the run, since there would be nothing to print.
    const std::optional<QString> html = markdown_to_styled_html(markdown, export_font(), false);
    if (!html)
        qFatal("this build has no Markdown converter");
    document.setHtml(*html);
    print_document(document, path);
}

// Reads the "Pages:" line of pdfinfo's output, so it needs pdfinfo on the PATH; it returns 0 when
// the process gives no such line.
int page_count(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The prefix of the generated text `name` that `exporter` prints on 50 pages (found by printing it).
QString fifty_pages(const char* name, Exporter exporter, const QString& scratch)
{
    qsizetype bytes = 200000;
    QString text;
    // At most six prints, so a count that never lands on exactly 50 still ends with the last
    // prefix tried.
    for (int attempt = 0; attempt < 6; ++attempt) {
        text = bench::text_prefix(name, bytes);
        if (text.isEmpty())
            return text;
        exporter(text, scratch);
        const int pages = page_count(scratch);
        // A count of 0 means pages cannot be measured, so the current prefix is kept as it is.
        if (pages == PAGES || pages == 0)
            break;
        // Scales by how far off the count was, aiming at 49.5 pages: 200000 bytes that print 40
        // pages become 200000 × 49.5 / 40 = 247500.
        bytes = bytes * (PAGES - 0.5) / pages;
    }
    return text;
}

void run_export(benchmark::State& state, const char* name, Exporter exporter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    // The same file serves as scratch for sizing and as the timed output, and each export
    // overwrites it.
    const QString text = fifty_pages(name, exporter, path);
    if (text.isEmpty()) {
        bench::skip_missing_data(state, name);
        return;
    }
    for (auto _ : state)
        exporter(text, path);
    // These figures describe the file from the last timed export.
    state.counters["pages"] = page_count(path);
    state.counters["PDF KiB"] = QFileInfo(path).size() / 1024.0;
}

void BM_ExportText50Pages(benchmark::State& state)
{
    run_export(state, PROSE, export_text);
}
BENCHMARK(BM_ExportText50Pages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ExportMarkdown50Pages(benchmark::State& state)
{
    run_export(state, MARKDOWN, export_markdown);
}
BENCHMARK(BM_ExportMarkdown50Pages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
