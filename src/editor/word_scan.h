// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one word scanner behind both the word spans and the counters, so that the overlay's last
// number and the word count can never disagree. Internal to src/analysis.
//
// The text is taken 64 UTF-16 code units at a time and each property of the units becomes a
// 64-bit mask (bit j stands for unit base + j). Word starts, word ends, the script of each word
// and the sentence starts then fall out of a few shifts, additions and population counts per
// block instead of a branch per unit: at word boundaries such a branch is a coin toss for the
// processor.

#include <QChar>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace kavrel::word_scan {

// Properties of one code unit, looked up in a single table.
enum CharFlag : std::uint8_t {
    WordChar = 0x01,           // a BMP word character (general category L*, N* or M*)
    Connector = 0x02,          // ' - U+2010 U+2019: joins two word characters
    TamilWordChar = 0x04,      // a word character of the Tamil block U+0B80..U+0BFF
    LatinLetter = 0x08,        // A-Z, a-z
    Space = 0x10,              // Unicode white space
    SentenceTerminator = 0x20, // . ! ? and the danda, ideographic and full-width stops
    Surrogate = 0x40,          // half of a pair (or a stray half): the code point decides
    NfcAttention = 0x80,       // may take part in a change under NFC (see nfc_attention)
};

// The flags of all 65,536 code units. Built from Qt's Unicode tables on first use (thread-safe);
// this is the basic-plane half of the word-character memo.
const std::uint8_t* bmp_flags() noexcept;

// The word-character verdict for a code point above U+FFFF, memoised per code point.
bool is_supplementary_word_char(char32_t cp) noexcept;

// Whether unit p[i] belongs to a word character: both halves of a well-formed pair take the
// verdict on the pair's code point, a stray half is never one. Needs 0 <= i < n.
inline bool unit_in_word_char(const char16_t* p, qsizetype i, qsizetype n) noexcept
{
    const char16_t u = p[i];
    if (!QChar::isSurrogate(u)) {
        return bmp_flags()[u] & WordChar;
    }
    if (QChar::isHighSurrogate(u)) {
        return i + 1 < n && QChar::isLowSurrogate(p[i + 1])
            && is_supplementary_word_char(QChar::surrogateToUcs4(u, p[i + 1]));
    }
    return i > 0 && QChar::isHighSurrogate(p[i - 1])
        && is_supplementary_word_char(QChar::surrogateToUcs4(p[i - 1], u));
}

// Number of set bits. Written out because without a -mpopcnt build std::popcount becomes a
// library call.
inline int bit_count(std::uint64_t x) noexcept
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((x * 0x0101010101010101ULL) >> 56);
}

// a + b + carry, with the carry out written back: 64-bit blocks added as one long number.
inline std::uint64_t add_with_carry(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) noexcept
{
    const std::uint64_t partial = a + b;
    const std::uint64_t sum = partial + carry;
    carry = std::uint64_t(partial < a) | std::uint64_t(sum < partial);
    return sum;
}

// One block of the text as masks; bit j stands for unit base + j. Units past the end of the text
// count as white space and belong to no word.
struct Block {
    qsizetype base = 0;
    std::uint64_t in_word = 0;    // units of word characters and of connectors joining two of them
    std::uint64_t starts = 0;     // the first unit of each word
    std::uint64_t ends = 0;       // the first unit after each word
    std::uint64_t tamil = 0;      // Tamil-block word characters (only when scripts are asked for)
    std::uint64_t latin = 0;      // ASCII letters (only when scripts are asked for)
    std::uint64_t space = 0;      // white space (only when sentences are asked for)
    std::uint64_t terminator = 0; // sentence terminators (only when sentences are asked for)
    std::uint64_t forms = 0;      // units nfc_attention marks (only when forms are asked for)
    qsizetype surrogate_pairs = 0; // well-formed pairs whose first half lies in the block
};

namespace detail {

// Bit `flag_bit` of each of the 8 bytes of `lanes`, packed into 8 bits (byte j → bit j).
inline std::uint64_t lane_bits(std::uint64_t lanes, int flag_bit) noexcept
{
    return (((lanes >> flag_bit) & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56;
}

constexpr int bit_of(CharFlag flag) noexcept
{
    return std::countr_zero(unsigned(flag));
}

} // namespace detail

// Calls on_block(const Block&) for every block of `text` in order. The last block always
// reaches past the end of the text, so every word's end bit appears in some block (a word that
// ends the text ends at text.size()). Scripts, Sentences and Forms say which masks to fill in.
//
// Segmentation: a word is a run of word characters, tested on whole code points, in which a
// connector between two word characters is taken into the word. So a unit is in a word when it
// belongs to a word character, or is a connector with word-character units on both sides; a
// word is a maximal run of such units.
template <bool Scripts, bool Sentences, bool Forms = false, typename OnBlock>
void scan_blocks(QStringView text, OnBlock&& on_block)
{
    using detail::bit_of;
    using detail::lane_bits;
    const char16_t* const p = text.utf16();
    const qsizetype n = text.size();
    const std::uint8_t* const flags = bmp_flags();
    std::uint64_t previous_word = 0;    // word-character mask of the previous block
    std::uint64_t previous_in_word = 0; // in-word mask of the previous block
    char16_t tail[64];
    for (qsizetype base = 0; base <= n; base += 64) {
        const char16_t* units = p + base;
        if (n - base < 64) {
            std::fill(std::copy(p + base, p + n, tail), tail + 64, u' ');
            units = tail;
        }

        std::uint64_t word = 0;
        std::uint64_t connector = 0;
        Block block;
        block.base = base;
        std::uint64_t any = 0;
        for (int group = 0; group < 8; ++group) {
            // The flag bytes of 8 units side by side in one register; each flag then takes 4
            // operations per 8 units to become mask bits.
            std::uint64_t lanes = 0;
            for (int j = 0; j < 8; ++j) {
                lanes |= std::uint64_t(flags[units[group * 8 + j]]) << (8 * j);
            }
            any |= lanes;
            const int shift = group * 8;
            word |= lane_bits(lanes, bit_of(WordChar)) << shift;
            connector |= lane_bits(lanes, bit_of(Connector)) << shift;
            if constexpr (Scripts) {
                block.tamil |= lane_bits(lanes, bit_of(TamilWordChar)) << shift;
                block.latin |= lane_bits(lanes, bit_of(LatinLetter)) << shift;
            }
            if constexpr (Sentences) {
                block.space |= lane_bits(lanes, bit_of(Space)) << shift;
                block.terminator |= lane_bits(lanes, bit_of(SentenceTerminator)) << shift;
            }
            if constexpr (Forms) {
                block.forms |= lane_bits(lanes, bit_of(NfcAttention)) << shift;
            }
        }

        if (any & 0x4040404040404040ULL) [[unlikely]] {
            // Surrogates: their word bits come from the code point they make up.
            const qsizetype count = std::min<qsizetype>(64, n - base);
            for (qsizetype j = 0; j < count; ++j) {
                const qsizetype i = base + j;
                if (!QChar::isSurrogate(p[i])) {
                    continue;
                }
                if (unit_in_word_char(p, i, n)) {
                    word |= std::uint64_t(1) << j;
                }
                if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                    ++block.surrogate_pairs;
                }
            }
        }

        // A connector joins when word-character units stand on both sides; the unit after the
        // block's last one is looked up in the text.
        const bool next_is_word = base + 64 < n && unit_in_word_char(p, base + 64, n);
        const std::uint64_t word_before = (word << 1) | (previous_word >> 63);
        const std::uint64_t word_after = (word >> 1) | (std::uint64_t(next_is_word) << 63);
        block.in_word = word | (connector & word_before & word_after);
        const std::uint64_t in_word_before = (block.in_word << 1) | (previous_in_word >> 63);
        block.starts = block.in_word & ~in_word_before;
        block.ends = ~block.in_word & in_word_before;

        on_block(static_cast<const Block&>(block));
        previous_word = word;
        previous_in_word = block.in_word;
    }
}

} // namespace kavrel::word_scan
