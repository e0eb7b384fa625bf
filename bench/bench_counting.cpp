// SPDX-License-Identifier: GPL-3.0-or-later
// Counting speed on 10 MiB of mixed Tamil/English prose, in MB/s of the file's UTF-8 size: the
// full count behind the status bar (words, sentences, characters and reading time) beside a bare
// word scan of the same UTF-16 text through a 64K-entry table of word characters, in the same
// run. The full count has to stay within 4 times the bare scan. The parts of the count, the word
// spans of the overlay, and the per-word script classification with and without the memo are
// measured too, to show where the time goes.
#include "analysis/script_class.h"
#include "analysis/text_counts.h"
#include "editor/words.h"

#include <QChar>
#include <QFile>

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <string>

using namespace kavrel;

namespace {

const std::string LARGE = "mixed_10MiB.txt";
const std::string SMALL = "mixed_1MiB.txt"; // a prefix of the large file

// One generated file: its bytes, its text and (made on first use) its list of words. Empty when
// the generated data is missing.
struct Corpus {
    QByteArray utf8;
    QString text;
    QStringList words;
};

Corpus& corpus(const std::string& name)
{
    static std::map<std::string, Corpus> corpora;
    auto it = corpora.find(name);
    if (it == corpora.end()) {
        Corpus c;
        QFile file(QString::fromStdString(std::string(KAVREL_BENCH_DATA_DIR "/") + name));
        if (file.open(QIODevice::ReadOnly)) {
            c.utf8 = file.readAll();
            c.text = QString::fromUtf8(c.utf8);
        }
        it = corpora.emplace(name, std::move(c)).first;
    }
    return it->second;
}

const QStringList& words_of(Corpus& c)
{
    if (c.words.isEmpty()) {
        c.words = extract_word_tokens(c.text);
    }
    return c.words;
}

// The corpus, or nullptr after marking the benchmark skipped.
Corpus* data(benchmark::State& state, const std::string& name = LARGE)
{
    Corpus& c = corpus(name);
    if (c.utf8.isEmpty()) {
        state.SkipWithError((std::string(KAVREL_BENCH_DATA_DIR "/") + name
                             + " is missing: run scripts/bench-data DIR and configure with "
                               "-DKAVREL_BENCH_DATA_DIR=DIR")
                                .c_str());
        return nullptr;
    }
    return &c;
}

void report_utf8_bytes(benchmark::State& state, const Corpus& c)
{
    state.SetBytesProcessed(state.iterations() * c.utf8.size());
}

// The word-character table of the yardsticks: 64K entries, one per UTF-16 code unit.
const std::array<bool, 0x10000>& bare_word_table()
{
    static const auto table = [] {
        std::array<bool, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const QChar::Category cat = QChar::category(c);
            t[c] = (cat >= QChar::Mark_NonSpacing && cat <= QChar::Number_Other)
                || (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other);
        }
        return t;
    }();
    return table;
}

// The yardstick: one table load per code unit, a word counted at each non-word → word step,
// without a branch on the text. No surrogate pairs, no connectors, no classes, no sentences:
// nothing a real count could skip.
void BM_bare_table_scan(benchmark::State& state)
{
    Corpus* c = data(state);
    if (c == nullptr) {
        return;
    }
    const auto& table = bare_word_table();
    for (auto _ : state) {
        qsizetype words = 0;
        bool previous = false;
        for (const QChar ch : std::as_const(c->text)) {
            const bool current = table[ch.unicode()];
            words += current & !previous;
            previous = current;
        }
        benchmark::DoNotOptimize(words);
    }
    report_utf8_bytes(state, *c);
}

// The same scan written the obvious way, branching on the word/non-word state, as such loops
// usually are: at every word boundary the branch is a coin toss for the predictor.
void BM_bare_table_scan_branching(benchmark::State& state)
{
    Corpus* c = data(state);
    if (c == nullptr) {
        return;
    }
    const auto& table = bare_word_table();
    for (auto _ : state) {
        qsizetype words = 0;
        bool in_word = false;
        for (const QChar ch : std::as_const(c->text)) {
            if (table[ch.unicode()]) {
                if (!in_word) {
                    ++words;
                    in_word = true;
                }
            } else {
                in_word = false;
            }
        }
        benchmark::DoNotOptimize(words);
    }
    report_utf8_bytes(state, *c);
}

// count_text under the given counter flags: {words, sentences, chars, reading}.
void BM_count_text(benchmark::State& state, CounterFlags flags)
{
    Corpus* c = data(state);
    if (c == nullptr) {
        return;
    }
    for (auto _ : state) {
        CountsRecord record = count_text(c->text, flags, ReadingSpeeds{});
        benchmark::DoNotOptimize(record);
    }
    report_utf8_bytes(state, *c);
}

// The slow path's worst case: a character outside the BMP in every block (here after every
// word), so each block looks its surrogates up one by one.
void BM_count_text_emoji_dense(benchmark::State& state)
{
    Corpus* c = data(state);
    if (c == nullptr) {
        return;
    }
    static const QString text = QString(c->text).replace(u' ', QStringLiteral(" \U0001F600 "));
    static const qsizetype utf8_size = text.toUtf8().size();
    for (auto _ : state) {
        CountsRecord record = count_text(text, CounterFlags{true, true, true, true}, ReadingSpeeds{});
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(state.iterations() * utf8_size);
}

void BM_count_sentences(benchmark::State& state)
{
    Corpus* c = data(state);
    if (c == nullptr) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(count_sentences(c->text));
    }
    report_utf8_bytes(state, *c);
}

void BM_count_code_points(benchmark::State& state)
{
    Corpus* c = data(state);
    if (c == nullptr) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(count_code_points(c->text));
    }
    report_utf8_bytes(state, *c);
}

// The word index overlay's cache rebuild: the spans of every paragraph.
void BM_word_spans_per_paragraph(benchmark::State& state)
{
    Corpus* c = data(state);
    if (c == nullptr) {
        return;
    }
    const QList<QStringView> paragraphs = QStringView(c->text).split(u'\n');
    for (auto _ : state) {
        qsizetype words = 0;
        for (const QStringView paragraph : paragraphs) {
            words += qsizetype(extract_word_spans(paragraph).size());
        }
        benchmark::DoNotOptimize(words);
    }
    report_utf8_bytes(state, *c);
}

// The reading-time text of a ready list of words, each classified through the process-wide
// memo (which starts empty here and is filled by the first pass). On the large file the memo
// fills up and later new words are classified afresh; the small file's words all fit, so after
// the first pass every look-up is a hit. Throughput is given in bytes of the file the words came
// from.
void BM_reading_time_of_words_memo(benchmark::State& state, const std::string& name)
{
    Corpus* c = data(state, name);
    if (c == nullptr) {
        return;
    }
    const QStringList& words = words_of(*c);
    reset_script_memo_for_tests();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reading_time_body(words, ReadingSpeeds{}));
    }
    report_utf8_bytes(state, *c);
    state.counters["words"] = double(words.size());
    state.counters["memo_entries"] = double(script_memo_entries());
}

// The same with every word classified directly by its character counts.
void BM_reading_time_of_words_direct(benchmark::State& state, const std::string& name)
{
    Corpus* c = data(state, name);
    if (c == nullptr) {
        return;
    }
    const QStringList& words = words_of(*c);
    for (auto _ : state) {
        qsizetype counts[3] = {0, 0, 0};
        for (const QString& word : words) {
            ++counts[int(classify_word_script_uncached(word))];
        }
        benchmark::DoNotOptimize(reading_time_text(counts[int(ScriptClass::Tamil)],
                                                   counts[int(ScriptClass::English)],
                                                   counts[int(ScriptClass::Other)], ReadingSpeeds{}));
    }
    report_utf8_bytes(state, *c);
}

} // namespace

BENCHMARK(BM_bare_table_scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bare_table_scan_branching)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_count_text, all_four, CounterFlags{true, true, true, true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_count_text, default_three, CounterFlags{true, true, true, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_count_text, words, CounterFlags{true, false, false, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_count_text, words_reading, CounterFlags{true, false, false, true})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_count_text_emoji_dense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_count_sentences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_count_code_points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_word_spans_per_paragraph)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_reading_time_of_words_memo, large, LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_reading_time_of_words_direct, large, LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_reading_time_of_words_memo, small, SMALL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_reading_time_of_words_direct, small, SMALL)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
