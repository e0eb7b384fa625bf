// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/words.h"

#include "editor/unicode_forms.h"
#include "editor/word_scan.h"

#include <QChar>

#include <array>
#include <atomic>
#include <bit>

namespace kavrel {

namespace {

bool is_word_category(QChar::Category category) noexcept
{
    switch (category) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

bool is_sentence_terminator(char32_t cp) noexcept
{
    switch (cp) {
    case U'.':
    case U'!':
    case U'?':
    case U'\u0964': // DEVANAGARI DANDA
    case U'\u0965': // DEVANAGARI DOUBLE DANDA
    case U'\u3002': // IDEOGRAPHIC FULL STOP
    case U'\uFF01': // FULLWIDTH EXCLAMATION MARK
    case U'\uFF1F': // FULLWIDTH QUESTION MARK
    case U'\u061F': // ARABIC QUESTION MARK
        return true;
    default:
        return false;
    }
}

using FlagTable = std::array<std::uint8_t, 0x10000>;

FlagTable build_bmp_flags()
{
    using namespace word_scan;
    FlagTable table{};
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        std::uint8_t f = 0;
        if (is_word_category(QChar::category(cp))) { // never true for surrogates (Cs)
            f |= WordChar;
            if (cp >= 0x0B80 && cp <= 0x0BFF) {
                f |= TamilWordChar;
            }
        }
        if (QChar::isSurrogate(cp)) {
            f |= Surrogate;
        }
        if (is_word_connector(cp)) {
            f |= Connector;
        }
        if ((cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z')) {
            f |= LatinLetter;
        }
        if (QChar::isSpace(cp)) {
            f |= Space;
        }
        if (is_sentence_terminator(cp)) {
            f |= SentenceTerminator;
        }
        if (nfc_attention(char16_t(cp))) {
            f |= NfcAttention;
        }
        table[cp] = f;
    }
    return table;
}

// Verdicts for U+10000..U+10FFFF: 0 not yet known, 1 not a word character, 2 a word character.
// Zero-initialised static storage, so the operating system only backs the pages that text
// actually touches. Relaxed atomics make concurrent first uses harmless: every writer stores the
// same verdict.
constexpr char32_t SUPPLEMENTARY_COUNT = 0x110000 - 0x10000;
std::atomic<std::uint8_t> supplementary_memo[SUPPLEMENTARY_COUNT];

} // namespace

namespace word_scan {

const std::uint8_t* bmp_flags() noexcept
{
    // 65,536 category look-ups once per process (well under a millisecond) buy a single load per
    // code unit afterwards.
    static const FlagTable table = build_bmp_flags();
    return table.data();
}

bool is_supplementary_word_char(char32_t cp) noexcept
{
    std::atomic<std::uint8_t>& slot = supplementary_memo[cp - 0x10000];
    std::uint8_t verdict = slot.load(std::memory_order_relaxed);
    if (verdict == 0) {
        verdict = is_word_category(QChar::category(cp)) ? 2 : 1;
        slot.store(verdict, std::memory_order_relaxed);
    }
    return verdict == 2;
}

} // namespace word_scan

bool is_word_char(char32_t cp) noexcept
{
    if (cp < 0x10000) {
        return word_scan::bmp_flags()[cp] & word_scan::WordChar;
    }
    return cp <= 0x10FFFF && word_scan::is_supplementary_word_char(cp);
}

bool is_word_connector(char32_t cp) noexcept
{
    return cp == U'\'' || cp == U'-' || cp == U'\u2010' || cp == U'\u2019';
}

std::vector<WordSpan> extract_word_spans(QStringView text)
{
    std::vector<WordSpan> spans;
    append_word_spans(text, spans);
    return spans;
}

void append_word_spans(QStringView text, std::vector<WordSpan>& spans)
{
    // Starts and ends come in order and alternate, so the k-th end closes the k-th new span.
    std::size_t closed = spans.size();
    word_scan::scan_blocks<false, false>(text, [&](const word_scan::Block& block) {
        for (std::uint64_t bits = block.starts; bits != 0; bits &= bits - 1) {
            const qsizetype start = block.base + std::countr_zero(bits);
            spans.push_back({start, start});
        }
        for (std::uint64_t bits = block.ends; bits != 0; bits &= bits - 1) {
            spans[closed++].end = block.base + std::countr_zero(bits);
        }
    });
}

QStringList extract_word_tokens(QStringView text)
{
    QStringList tokens;
    const std::vector<WordSpan> spans = extract_word_spans(text);
    tokens.reserve(qsizetype(spans.size()));
    for (const WordSpan& span : spans) {
        tokens.append(text.sliced(span.start, span.end - span.start).toString());
    }
    return tokens;
}

} // namespace kavrel
