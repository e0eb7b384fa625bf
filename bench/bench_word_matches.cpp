// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the search behind word match highlighting on 1 MiB of mixed Tamil/English prose, in
// MB/s of the file's UTF-8 size, for a word that stands inside many longer words («கட»), so
// that most candidates are rejected and the whole document is searched. The same text as one
// single paragraph shows that a long paragraph costs no more than many short ones (a search that
// restarted the document's find after every rejected candidate would copy the paragraph each
// time). The document's own whole-word find over the same paragraphs is the yardstick.
#include "analysis/word_matches.h"
#include "bench_support.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace kavrel;

namespace {

constexpr const char* SOURCE = "mixed_1MiB.txt";

struct Corpus {
    qsizetype utf8_bytes = 0;
    std::unique_ptr<QTextDocument> paragraphs;
    std::unique_ptr<QTextDocument> one_paragraph;
};

// The generated text as a document of paragraphs and as one paragraph; no documents when the
// data is missing.
const Corpus& corpus()
{
    static const Corpus c = [] {
        Corpus made;
        QFile file(QString::fromStdString(bench::data_path(SOURCE)));
        if (!file.open(QIODevice::ReadOnly))
            return made;
        const QByteArray bytes = file.readAll();
        const QString text = QString::fromUtf8(bytes);
        made.utf8_bytes = bytes.size();
        made.paragraphs = std::make_unique<QTextDocument>(text);
        made.one_paragraph = std::make_unique<QTextDocument>(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return made;
    }();
    return c;
}

const Corpus* data(benchmark::State& state)
{
    const Corpus& c = corpus();
    if (!c.paragraphs) {
        bench::skip_missing_data(state, SOURCE);
        return nullptr;
    }
    return &c;
}

const QString WORD = QStringLiteral("கட");

void search(benchmark::State& state, const QTextDocument& document, WordMatchMode mode, qsizetype bytes)
{
    std::size_t found = 0;
    for (auto _ : state) {
        const WordMatches matches = find_word_matches(document, WORD, mode, 1000);
        found = matches.matches.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_whole_words_paragraphs(benchmark::State& state)
{
    if (const Corpus* c = data(state))
        search(state, *c->paragraphs, WordMatchMode::WholeWords, c->utf8_bytes);
}

void BM_whole_words_one_paragraph(benchmark::State& state)
{
    if (const Corpus* c = data(state))
        search(state, *c->one_paragraph, WordMatchMode::WholeWords, c->utf8_bytes);
}

// The yardstick: the document's own whole-word find, called once per match until none is left
// (it judges letters by UTF-16 unit and so finds a different set; the work is comparable).
void BM_document_find_whole_words(benchmark::State& state)
{
    const Corpus* c = data(state);
    if (c == nullptr)
        return;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (QTextCursor at = c->paragraphs->find(WORD, 0, QTextDocument::FindWholeWords);
             !at.isNull() && found < 1000; at = c->paragraphs->find(WORD, at, QTextDocument::FindWholeWords))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = found;
    state.SetBytesProcessed(state.iterations() * c->utf8_bytes);
}

} // namespace

BENCHMARK(BM_whole_words_paragraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_whole_words_one_paragraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_document_find_whole_words)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
