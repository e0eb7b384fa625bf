// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/word_matches.h"

#include "editor/words.h"
#include "analysis/canonical_search.h"

#include <QTextBlock>
#include <QTextDocument>

namespace kavrel {

namespace {

// The code point that ends just before offset `i` (0 < i), a surrogate pair being one.
char32_t code_point_before(QStringView text, qsizetype i)
{
    const QChar last = text[i - 1];
    if (last.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], last);
    return last.unicode();
}

// The code point that starts at offset `i` (i < size), a surrogate pair being one.
char32_t code_point_at(QStringView text, qsizetype i)
{
    const QChar first = text[i];
    if (first.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[i + 1]);
    return first.unicode();
}

bool stands_alone(QStringView text, const TextRange& range)
{
    if (range.start > 0 && is_word_char(code_point_before(text, range.start)))
        return false;
    return range.end >= text.size() || !is_word_char(code_point_at(text, range.end));
}

} // namespace

WordMatches find_word_matches(const QTextDocument& document, const QString& word, WordMatchMode mode, int limit)
{
    WordMatches result;
    // Partial matching finds a stem inside its inflected forms, where the stem's last letter
    // takes a vowel sign: the match may end where that letter's signs begin.
    CanonicalSearch search(word, mode == WordMatchMode::Partial ? CanonicalSearch::Ends::ClustersOrSigns
                                                                : CanonicalSearch::Ends::Clusters);
    if (search.empty())
        return result;
    if (limit <= 0) {
        result.capped = true;
        return result;
    }
    std::function<bool(QStringView, const TextRange&)> accept;
    if (mode == WordMatchMode::WholeWords)
        accept = stands_alone;
    for (QTextBlock block = document.begin(); block.isValid() && !result.capped; block = block.next()) {
        const QString text = block.text();
        const int base = block.position();
        search.for_each_match(
            text, 0,
            [&](const TextRange& range) {
                result.matches.push_back({base + int(range.start), int(range.end - range.start)});
                result.capped = static_cast<qsizetype>(result.matches.size()) >= limit;
                return !result.capped;
            },
            accept);
    }
    return result;
}

} // namespace kavrel
