// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding speed of opened files on 50 MiB of mixed Tamil/English prose (the largest file that
// opens): our strict UTF-8 decoder against Qt's own UTF-8 decoder on the same bytes, and the
// whole decode-and-unify step of opening in its common forms.
#include "documents/decoding.h"

#include <QFile>
#include <QStringDecoder>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

using namespace kavrel;

namespace {

// A generated file's bytes, read once; empty when the generated data is missing.
const QByteArray& data_file(const std::string& name)
{
    static std::map<std::string, QByteArray> files;
    auto it = files.find(name);
    if (it == files.end()) {
        QFile file(QString::fromStdString(std::string(KAVREL_BENCH_DATA_DIR "/") + name));
        it = files.emplace(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()).first;
    }
    return it->second;
}

const QByteArray& mixed_bytes() { return data_file("mixed_50MiB.txt"); }

bool have_data(benchmark::State& state, const QByteArray& bytes, const std::string& name = "mixed_50MiB.txt")
{
    if (bytes.isEmpty()) {
        state.SkipWithError((std::string(KAVREL_BENCH_DATA_DIR "/") + name
                             + " is missing: run scripts/bench-data DIR and configure with "
                               "-DKAVREL_BENCH_DATA_DIR=DIR")
                                .c_str());
        return false;
    }
    return true;
}

const QByteArray& crlf_bytes()
{
    static const QByteArray bytes = QByteArray(mixed_bytes()).replace("\n", "\r\n");
    return bytes;
}

const QByteArray& utf16le_bytes()
{
    static const QByteArray bytes = [] {
        const QString text = QString::fromUtf8(mixed_bytes());
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }();
    return bytes;
}

// The two UTF-8 decoders on the same file. At 50 MiB much of the time goes to the kernel
// handing out fresh pages for the result, the same for both; the 1 MiB run shows the decoding
// work alone.
void BM_decode_utf8_strict(benchmark::State& state, const std::string& name)
{
    const QByteArray& bytes = data_file(name);
    if (!have_data(state, bytes, name)) {
        return;
    }
    for (auto _ : state) {
        std::optional<QString> text = decode_utf8_strict(bytes);
        benchmark::DoNotOptimize(text);
        if (!text) {
            state.SkipWithError("the benchmark text did not decode");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_qt_utf8_decoder(benchmark::State& state, const std::string& name)
{
    const QByteArray& bytes = data_file(name);
    if (!have_data(state, bytes, name)) {
        return;
    }
    for (auto _ : state) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(bytes);
        benchmark::DoNotOptimize(text);
        if (decoder.hasError()) {
            state.SkipWithError("QStringDecoder reported an error");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// What opening does with the bytes it read: decode, detect the newline style, unify newlines.
void open_steps(benchmark::State& state, const QByteArray& bytes)
{
    if (!have_data(state, mixed_bytes())) {
        return;
    }
    for (auto _ : state) {
        std::optional<DecodedText> decoded = decode_text_bytes(bytes);
        if (!decoded) {
            state.SkipWithError("the benchmark text did not decode");
            break;
        }
        QString style = detect_newline_style(decoded->text);
        unify_newlines(decoded->text);
        benchmark::DoNotOptimize(style);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_decode_text_bytes(benchmark::State& state)
{
    const QByteArray& bytes = mixed_bytes();
    if (!have_data(state, bytes)) {
        return;
    }
    for (auto _ : state) {
        std::optional<DecodedText> decoded = decode_text_bytes(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_open_utf8_lf(benchmark::State& state) { open_steps(state, mixed_bytes()); }
void BM_open_utf8_crlf(benchmark::State& state) { open_steps(state, crlf_bytes()); }
void BM_open_utf16le_nobom(benchmark::State& state) { open_steps(state, utf16le_bytes()); }

void BM_unify_newlines_crlf(benchmark::State& state)
{
    if (!have_data(state, mixed_bytes())) {
        return;
    }
    const QString source = QString::fromUtf8(crlf_bytes());
    for (auto _ : state) {
        state.PauseTiming();
        QString text = source;
        text.detach();
        state.ResumeTiming();
        unify_newlines(text);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * source.size() * qsizetype(sizeof(QChar)));
}

} // namespace

BENCHMARK_CAPTURE(BM_decode_utf8_strict, mixed_50MiB, std::string("mixed_50MiB.txt"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_qt_utf8_decoder, mixed_50MiB, std::string("mixed_50MiB.txt"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_decode_utf8_strict, mixed_1MiB, std::string("mixed_1MiB.txt"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_qt_utf8_decoder, mixed_1MiB, std::string("mixed_1MiB.txt"))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_decode_text_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_utf8_lf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_utf8_crlf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_utf16le_nobom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unify_newlines_crlf)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
