// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/text_counts.h"

#include "analysis/script_class.h"
#include "analysis/sentence_rules.h"
#include "editor/unicode_forms.h"
#include "editor/word_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kavrel {

namespace {

// Nearest whole number, exact halves to the even neighbour, whatever the floating-point
// environment's rounding mode happens to be.
qint64 round_half_even(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    const auto whole = qint64(floor);
    if (fraction > 0.5) {
        return whole + 1;
    }
    if (fraction < 0.5) {
        return whole;
    }
    return whole % 2 == 0 ? whole : whole + 1;
}

struct ClassCounts {
    qsizetype tamil = 0;
    qsizetype english = 0;
    qsizetype other = 0;

    void add(ScriptClass script) noexcept
    {
        switch (script) {
        case ScriptClass::Tamil:
            ++tamil;
            break;
        case ScriptClass::English:
            ++english;
            break;
        case ScriptClass::Other:
            ++other;
            break;
        }
    }
};

// Everything counted in the word scanner's single pass over a text.
//
// Script classes: adding a block's Tamil mask to its in-word mask makes the carry run through
// every word that holds a Tamil character and come out at that word's end bit, so the end bits
// left in (in_word + tamil) & ~in_word mark exactly the words with a Tamil character; the carry
// out of bit 63 takes a word on into the next block. The same goes for ASCII letters. A word
// with neither is Other; a word with only one kind is of that script; the rare word with both
// is classified on its own text by the counts.
//
// Sentences: a sentence starts at a character that is neither white space nor a terminator and
// whose nearest earlier non-space character is a terminator or does not exist. A period that
// period_continues_sentence keeps (a decimal point, an initial's period) is no terminator: each
// period of a block is looked at on its own, which costs little beside the masks. Adding the units
// just after terminators to the white-space mask carries each one across the spaces that follow
// to the next non-space unit; the start of the text acts as a terminator.
//
// Characters: the code points of the text in NFC. Only the units that nfc_attention marks are
// shown to an NfcScan, which normalises just the stretches that are not in NFC already.
template <bool Scripts, bool Sentences, bool Forms>
class BlockCounter {
public:
    explicit BlockCounter(QStringView text) : m_text(text), m_nfc(text) {}

    void operator()(const word_scan::Block& block)
    {
        using word_scan::add_with_carry;
        using word_scan::bit_count;
        m_words += bit_count(block.starts);
        m_surrogate_pairs += block.surrogate_pairs;
        if constexpr (Scripts) {
            const std::uint64_t with_tamil =
                add_with_carry(block.in_word, block.tamil, m_tamil_carry) & ~block.in_word;
            const std::uint64_t with_latin =
                add_with_carry(block.in_word, block.latin, m_latin_carry) & ~block.in_word;
            m_with_tamil += bit_count(with_tamil);
            m_with_latin += bit_count(with_latin);
            if (const std::uint64_t both = with_tamil & with_latin) [[unlikely]] {
                settle_mixed_words(block, both);
            }
            if (block.starts != 0) {
                m_last_start = block.base + 63 - std::countl_zero(block.starts);
            }
        }
        if constexpr (Sentences) {
            std::uint64_t terminator = block.terminator;
            for (std::uint64_t bits = terminator; bits != 0; bits &= bits - 1) {
                const int bit = std::countr_zero(bits);
                if (period_continues_sentence(m_text, block.base + bit)) {
                    terminator &= ~(std::uint64_t(1) << bit);
                }
            }
            const std::uint64_t content = ~(block.space | terminator);
            const std::uint64_t reached =
                add_with_carry(block.space, terminator << 1, m_sentence_carry) & ~block.space;
            m_sentence_carry |= terminator >> 63;
            m_sentences += bit_count(reached & content);
        }
        if constexpr (Forms) {
            const char16_t* p = m_text.utf16();
            for (std::uint64_t bits = block.forms; bits != 0; bits &= bits - 1) {
                const qsizetype i = block.base + std::countr_zero(bits);
                if (nfc_visit_needed(p, i)) {
                    m_nfc.visit(i);
                }
            }
        }
    }

    qsizetype words() const noexcept { return m_words; }
    qsizetype sentences() const noexcept { return m_sentences; }
    // Code points of the text in NFC (Forms), or as it is.
    qsizetype code_points() const noexcept { return m_text.size() - m_surrogate_pairs + m_nfc.delta(); }
    ClassCounts classes() const noexcept
    {
        ClassCounts counts;
        counts.tamil = m_with_tamil - m_with_both + m_mixed.tamil;
        counts.english = m_with_latin - m_with_both + m_mixed.english;
        counts.other = m_words - counts.tamil - counts.english;
        return counts;
    }

private:
    // Words that hold both Tamil characters and ASCII letters, each marked by its end bit.
    void settle_mixed_words(const word_scan::Block& block, std::uint64_t ends)
    {
        for (; ends != 0; ends &= ends - 1) {
            const int bit = std::countr_zero(ends);
            const std::uint64_t starts_before = block.starts & ((std::uint64_t(1) << bit) - 1);
            const qsizetype start = starts_before != 0
                ? block.base + 63 - std::countl_zero(starts_before)
                : m_last_start;
            const qsizetype end = block.base + bit;
            m_mixed.add(classify_word_script_uncached(m_text.sliced(start, end - start)));
            ++m_with_both;
        }
    }

    QStringView m_text;
    qsizetype m_words = 0;
    qsizetype m_surrogate_pairs = 0;
    std::uint64_t m_tamil_carry = 0;
    std::uint64_t m_latin_carry = 0;
    qsizetype m_with_tamil = 0;
    qsizetype m_with_latin = 0;
    qsizetype m_with_both = 0;
    ClassCounts m_mixed;
    qsizetype m_last_start = 0;
    std::uint64_t m_sentence_carry = 1;
    qsizetype m_sentences = 0;
    NfcScan m_nfc;
};

template <bool Scripts, bool Sentences, bool Forms>
BlockCounter<Scripts, Sentences, Forms> run_counter(QStringView text)
{
    BlockCounter<Scripts, Sentences, Forms> counter(text);
    word_scan::scan_blocks<Scripts, Sentences, Forms>(text, counter);
    return counter;
}

template <bool Scripts, bool Sentences, bool Forms>
void count_into(QStringView text, CounterFlags flags, ReadingSpeeds speeds, CountsRecord& record)
{
    const auto counter = run_counter<Scripts, Sentences, Forms>(text);
    if (flags.words) {
        record.words = counter.words();
    }
    if constexpr (Sentences) {
        record.sentences = counter.sentences();
    }
    if (flags.chars) {
        record.chars = counter.code_points();
    }
    if constexpr (Scripts) {
        const ClassCounts counts = counter.classes();
        record.reading = reading_time_text(counts.tamil, counts.english, counts.other, speeds);
    }
}

} // namespace

CounterFlags status_counter_flags(bool show_words, bool show_sentences, bool show_chars,
                                  bool reading_time_enabled) noexcept
{
    return CounterFlags{show_words, show_sentences, show_chars, reading_time_enabled};
}

qsizetype count_code_points(QStringView text) noexcept
{
    // Every unit is a code point except the second unit of a well-formed pair.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < n; ++i) {
        pairs += QChar::isHighSurrogate(p[i - 1]) & QChar::isLowSurrogate(p[i]);
    }
    return n - pairs;
}

qsizetype count_sentences(QStringView text) noexcept
{
    return run_counter<false, true, false>(text).sentences();
}

QString reading_time_text(qsizetype tamil, qsizetype english, qsizetype other,
                          ReadingSpeeds speeds)
{
    const qsizetype words = tamil + english + other;
    if (words == 0) {
        return QStringLiteral("<1 min");
    }
    const double tamil_wpm = std::max(speeds.tamil_wpm, 1);
    const double english_wpm = std::max(speeds.english_wpm, 1);
    const double minutes =
        double(tamil) / tamil_wpm + double(english) / english_wpm + double(other) / OTHER_READING_WPM;
    const QString estimate = minutes < 1.0 ? QStringLiteral("<1")
                                           : QString::number(qint64(std::ceil(minutes)));
    const qint64 tamil_percent = round_half_even(double(tamil) * 100.0 / double(words));
    const qint64 english_percent = round_half_even(double(english) * 100.0 / double(words));
    return estimate + QStringLiteral(" min | Ta ") + QString::number(tamil_percent)
        + QStringLiteral("% En ") + QString::number(english_percent) + QStringLiteral("%");
}

QString reading_time_body(const QStringList& words, ReadingSpeeds speeds)
{
    ClassCounts counts;
    for (const QString& word : words) {
        counts.add(classify_word_script_cached(word));
    }
    return reading_time_text(counts.tamil, counts.english, counts.other, speeds);
}

CountsRecord count_text(QStringView text, CounterFlags flags, ReadingSpeeds speeds)
{
    // Words, their classes and the sentences come from one pass over the text, which also finds
    // the surrogate pairs the character count needs. The classes are taken from the characters
    // in each word as the scan sees them: the memo's verdict, without building, hashing or
    // storing a string per word. No list of words is ever made.
    CountsRecord record;
    const auto with_forms = [&]<bool Scripts, bool Sentences>() {
        if (flags.chars) {
            count_into<Scripts, Sentences, true>(text, flags, speeds, record);
        } else {
            count_into<Scripts, Sentences, false>(text, flags, speeds, record);
        }
    };
    if (flags.reading) {
        if (flags.sentences) {
            with_forms.template operator()<true, true>();
        } else {
            with_forms.template operator()<true, false>();
        }
    } else if (flags.words || flags.sentences) {
        if (flags.sentences) {
            with_forms.template operator()<false, true>();
        } else {
            with_forms.template operator()<false, false>();
        }
    } else if (flags.chars) {
        record.chars = nfc_code_points(text);
    }
    return record;
}

namespace {

SentenceEdge edge_of(QStringView text, qsizetype i)
{
    const std::uint8_t flags = word_scan::bmp_flags()[text[i].unicode()];
    if (flags & word_scan::SentenceTerminator) {
        return period_continues_sentence(text, i) ? SentenceEdge::Content : SentenceEdge::Terminator;
    }
    return (flags & word_scan::Space) ? SentenceEdge::None : SentenceEdge::Content;
}

} // namespace

TextSummary summarize_text(QStringView text)
{
    const auto counter = run_counter<true, true, true>(text);
    const ClassCounts classes = counter.classes();
    TextSummary summary;
    summary.words = counter.words();
    summary.tamil_words = classes.tamil;
    summary.english_words = classes.english;
    summary.code_points = counter.code_points();
    summary.sentences = counter.sentences();
    // White space is never half of a surrogate pair, so the edges can be found unit by unit.
    for (qsizetype i = 0; i < text.size() && summary.first == SentenceEdge::None; ++i) {
        summary.first = edge_of(text, i);
    }
    for (qsizetype i = text.size() - 1; i >= 0 && summary.last == SentenceEdge::None; --i) {
        summary.last = edge_of(text, i);
    }
    return summary;
}

TextSummary TextSummary::joined_by_line_break(const TextSummary& next) const noexcept
{
    TextSummary joined;
    joined.words = words + next.words;
    joined.tamil_words = tamil_words + next.tamil_words;
    joined.english_words = english_words + next.english_words;
    joined.code_points = code_points + 1 + next.code_points;
    joined.sentences = sentences + next.sentences - (sentence_runs_on(last, next.first) ? 1 : 0);
    joined.first = blank() ? next.first : first;
    joined.last = next.blank() ? last : next.last;
    return joined;
}

CountsRecord TextSummary::counts(CounterFlags flags, ReadingSpeeds speeds) const
{
    CountsRecord record;
    if (flags.words) {
        record.words = words;
    }
    if (flags.sentences) {
        record.sentences = sentences;
    }
    if (flags.chars) {
        record.chars = code_points;
    }
    if (flags.reading) {
        record.reading =
            reading_time_text(tamil_words, english_words, words - tamil_words - english_words, speeds);
    }
    return record;
}

} // namespace kavrel
