// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/search_text.h"

#include <QStringView>

namespace kavrel {

QString normalize_search_text(const QString& text)
{
    if (text.isEmpty())
        return text;
    // QChar::isSpace covers the Unicode separators (U+2029 and U+2028 included) and the
    // control characters that count as white space, so one pass does both steps.
    return text.simplified();
}

bool is_single_word(const QString& text)
{
    for (QChar c : text) {
        if (c.isSpace())
            return false;
    }
    return true;
}

QString search_label_text(const QString& text)
{
    // Offsets (in UTF-16 units) after each of the first code points.
    qsizetype count = 0;
    qsizetype kept_end = 0;
    for (qsizetype i = 0; i < text.size(); ++count) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        if (count + 1 == SEARCH_LABEL_KEPT_CHARS)
            kept_end = i;
        if (count + 1 > SEARCH_LABEL_MAX_CHARS)
            return text.left(kept_end) + QStringLiteral("...");
    }
    return text;
}

QString google_search_label(const QString& text)
{
    return QStringLiteral("Search Google for \"%1\"").arg(search_label_text(text));
}

QString sorkuvai_search_label(const QString& text)
{
    return QStringLiteral("Search Sorkuvai for \"%1\"").arg(search_label_text(text));
}

} // namespace kavrel
