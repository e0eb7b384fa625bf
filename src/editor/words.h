// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QStringView>

#include <vector>

namespace kavrel {

// One word of a text: offsets in UTF-16 code units (the editor's position units), end exclusive,
// start < end.
struct WordSpan {
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

// True for a word character: a code point whose Unicode general category is a letter (L*), a
// number (Nd, Nl, No) or a mark (Mn, Mc, Me), so Tamil vowel signs and the virama are word
// characters. Punctuation (the low line too), symbols, white space, format characters (ZWJ, ZWNJ,
// soft hyphen), surrogate code points and values above U+10FFFF are not.
// Memoised process-wide per code point; safe to call from any thread.
bool is_word_char(char32_t cp) noexcept;

// True for the four characters that join two word characters into one word: U+0027 ', U+002D -,
// U+2010 and U+2019. They belong to a word only between two word characters.
bool is_word_connector(char32_t cp) noexcept;

// The words of `text` in ascending order: runs of word characters (tested on whole code points,
// a surrogate pair being one character), where a connector followed by a word character
// continues the word in progress. «don't» and «rock’n’roll» are one word, «a--b» and «snake_case»
// two, «'tis» is «tis» and «rock-» is «rock». An empty text gives no spans.
std::vector<WordSpan> extract_word_spans(QStringView text);

// The same words appended to `spans`, whose earlier content stays as it is.
void append_word_spans(QStringView text, std::vector<WordSpan>& spans);

// The text of each word span of `text`, in order.
QStringList extract_word_tokens(QStringView text);

} // namespace kavrel
