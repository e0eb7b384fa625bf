// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/word_matches.h"

#include "editor/words.h"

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

bool stands_alone(QStringView text, qsizetype start, qsizetype end)
{
    if (start > 0 && is_word_char(code_point_before(text, start)))
        return false;
    return end >= text.size() || !is_word_char(code_point_at(text, end));
}

} // namespace

bool append_word_matches(QStringView text, int base, const QString& word, WordMatchMode mode, int limit,
                         std::vector<WordMatch>& found)
{
    if (word.isEmpty())
        return false;
    if (static_cast<qsizetype>(found.size()) >= limit)
        return true;

    // The document's own find reads a no-break space as a space. Neither is a word character,
    // so the difference matters only to a word that holds one of the two.
    QString spaced;
    if (word.contains(QLatin1Char(' ')) || word.contains(QChar::Nbsp)) {
        spaced = text.toString();
        spaced.replace(QChar::Nbsp, QLatin1Char(' '));
        text = spaced;
    }

    const qsizetype length = word.size();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        if (mode == WordMatchMode::WholeWords && !stands_alone(text, at, at + length)) {
            // A rejected candidate may overlap the next real occurrence («a.» in «ba.a.»), so
            // the search resumes one unit further on, not behind the candidate.
            from = at + 1;
            continue;
        }
        found.push_back({base + static_cast<int>(at), static_cast<int>(length)});
        if (static_cast<qsizetype>(found.size()) >= limit)
            return true;
        from = at + length;
    }
}

WordMatches find_word_matches(const QTextDocument& document, const QString& word, WordMatchMode mode, int limit)
{
    WordMatches result;
    if (word.isEmpty())
        return result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (append_word_matches(block.text(), block.position(), word, mode, limit, result.matches)) {
            result.capped = true;
            break;
        }
    }
    return result;
}

} // namespace kavrel
