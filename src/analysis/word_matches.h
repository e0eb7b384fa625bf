// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

class QTextDocument;

namespace kavrel {

// How an occurrence of a selected word is recognised.
enum class WordMatchMode {
    // Only where the code points just before and just after it are not word characters in the
    // sense of is_word_char (letters, numbers and marks), so «கட» is not found inside «கடிதம்».
    WholeWords,
    // Anywhere, inside longer words too; the occurrence may end where a letter's vowel sign or
    // virama begins (a stem in its inflected forms), never inside the signs.
    Partial,
};

// One occurrence: the document position of its first character and its length, both in the
// editor's position units (UTF-16 code units).
struct WordMatch {
    int position = 0;
    int length = 0;

    friend bool operator==(const WordMatch&, const WordMatch&) = default;
};

struct WordMatches {
    std::vector<WordMatch> matches;
    // The search stopped because `limit` occurrences were collected (also when no further one
    // exists).
    bool capped = false;
};

// The occurrences of `word` in `document` from its start, paragraph by paragraph (an occurrence
// never spans two paragraphs), at most `limit` of them; `capped` when `limit` were collected.
// Matching is CanonicalSearch's: case ignored the way QString::indexOf ignores it, a no-break
// space read as a space, canonically equivalent text equal («கொ» in either of its two forms,
// so an occurrence's length may differ from the word's) and every occurrence beginning and
// ending on letter-cluster boundaries, except for the end that Partial allows. An empty word
// finds nothing.
WordMatches find_word_matches(const QTextDocument& document, const QString& word, WordMatchMode mode, int limit);

} // namespace kavrel
