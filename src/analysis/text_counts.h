// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/preference_defaults.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace kavrel {

// Which counters are switched on, always in this order: words shown, sentences shown,
// characters shown, reading time enabled.
struct CounterFlags {
    bool words = true;
    bool sentences = true;
    bool chars = true;
    bool reading = false;

    bool any() const noexcept { return words || sentences || chars || reading; }
    friend bool operator==(const CounterFlags&, const CounterFlags&) = default;
};

// The counter flags of a window's four visibility fields, in the order above.
CounterFlags status_counter_flags(bool show_words, bool show_sentences, bool show_chars,
                                  bool reading_time_enabled) noexcept;

// Reading speeds in words per minute. Callers pass the normalised preferences; a value below 1
// is read as 1. Words of class Other are read at OTHER_READING_WPM.
struct ReadingSpeeds {
    int tamil_wpm = DEFAULT_TAMIL_READING_WPM;
    int english_wpm = DEFAULT_ENGLISH_READING_WPM;
};
inline constexpr int OTHER_READING_WPM = 180;

// The counts of one text. Only the enabled counters have a value; a reader takes 0 for a missing
// number and "<1 min" for a missing reading text. Holds finished values only, never the words.
struct CountsRecord {
    std::optional<qsizetype> words;
    std::optional<qsizetype> sentences;
    std::optional<qsizetype> chars; // code points of the text in NFC
    std::optional<QString> reading; // e.g. «2 min | Ta 28% En 72%», without a label

    friend bool operator==(const CountsRecord&, const CountsRecord&) = default;
};

// The number of Unicode code points of `text`: a surrogate pair counts once, an unpaired
// surrogate once, every mark and every line break once.
qsizetype count_code_points(QStringView text) noexcept;

// The number of pieces holding something other than white space when `text` is cut at every
// run of sentence terminators (. ! ? U+0964 U+0965 U+3002 U+FF01 U+FF1F U+061F). A last
// sentence without a terminator counts; a line break alone never ends a sentence; a period that
// period_continues_sentence keeps (sentence_rules.h: a decimal point, an initial's period) is
// no terminator.
qsizetype count_sentences(QStringView text) noexcept;

// The reading-time text for the given numbers of Tamil, English and Other words: the minutes
// T/Rt + E/Re + O/180 as "<1" below one minute and rounded up otherwise, then the Tamil and
// English shares of all words in whole percent, halves to even: «3 min | Ta 62% En 38%».
// No words at all gives "<1 min".
QString reading_time_text(qsizetype tamil, qsizetype english, qsizetype other,
                          ReadingSpeeds speeds);

// The reading-time text of a list of words, each classified through the script memo.
QString reading_time_body(const QStringList& words, ReadingSpeeds speeds);

// Counts `text` for the enabled counters only. The characters are the code points of the text in
// NFC (nfc_code_points), so «கொ» counts 2 however its vowel sign is stored. Words are segmented
// only when the word counter or the reading time needs them, and never kept. The reading text equals reading_time_body of
// extract_word_tokens(text).
CountsRecord count_text(QStringView text, CounterFlags flags, ReadingSpeeds speeds);

// The kind of a text's first or last character that is not white space: none at all (the text
// is empty or blank), a sentence terminator, or anything else (content).
enum class SentenceEdge : std::uint8_t { None, Terminator, Content };

// Everything the counters need from one piece of text, in a form that combines: the summary of
// two texts joined by a line break follows from the two summaries alone, so a document's counts
// follow from its paragraphs' summaries. Words never run across a line break; a sentence runs
// across one when content ends the text before the break and content starts the text after it
// (white-space-only texts in between change nothing).
struct TextSummary {
    qsizetype words = 0;
    qsizetype tamil_words = 0;
    qsizetype english_words = 0; // the rest of the words are of class Other
    qsizetype code_points = 0; // in NFC
    // The sentence count as if a terminator stood just before the text.
    qsizetype sentences = 0;
    SentenceEdge first = SentenceEdge::None;
    SentenceEdge last = SentenceEdge::None;

    bool blank() const noexcept { return first == SentenceEdge::None; }
    // The summary of this text, a line break, then the text `next` summarises.
    TextSummary joined_by_line_break(const TextSummary& next) const noexcept;
    // The counts record of the summarised text, equal to count_text of that text.
    CountsRecord counts(CounterFlags flags, ReadingSpeeds speeds) const;

    friend bool operator==(const TextSummary&, const TextSummary&) = default;
};

// True when a sentence runs on from text ending with `before` to text starting with `after`
// across white space: the second text's first sentence is then the first text's last one.
constexpr bool sentence_runs_on(SentenceEdge before, SentenceEdge after) noexcept
{
    return before == SentenceEdge::Content && after == SentenceEdge::Content;
}

// The summary of `text` in one pass (words, classes, sentences and characters all counted).
TextSummary summarize_text(QStringView text);

} // namespace kavrel
