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
    // Anywhere, inside longer words too.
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

// The occurrences of `word` in one paragraph's `text`, appended to `found` with `base` added to
// their offsets, ignoring case the way QString::indexOf does, a no-break space in the text
// counting as a space. Each search continues at the end of the previous occurrence. Stops once
// `found` holds `limit` entries; returns whether it did. An empty word finds nothing.
bool append_word_matches(QStringView text, int base, const QString& word, WordMatchMode mode, int limit,
                         std::vector<WordMatch>& found);

// The occurrences of `word` in `document` from its start, paragraph by paragraph (an occurrence
// never spans two paragraphs), at most `limit` of them.
WordMatches find_word_matches(const QTextDocument& document, const QString& word, WordMatchMode mode, int limit);

} // namespace kavrel
