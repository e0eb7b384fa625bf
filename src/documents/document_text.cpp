// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_text.h"

namespace kavrel {

QString separators_to_line_feeds(QString text)
{
    // One pass over the characters; the string is only detached when something changes.
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    for (const QChar* p = begin; p != end; ++p) {
        if (*p == QChar::ParagraphSeparator || *p == QChar::LineSeparator) {
            const qsizetype first = p - begin;
            QChar* data = text.data();
            for (qsizetype i = first; i < text.size(); ++i) {
                if (data[i] == QChar::ParagraphSeparator || data[i] == QChar::LineSeparator)
                    data[i] = QLatin1Char('\n');
            }
            break;
        }
    }
    return text;
}

QString normalize_selected_text(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace kavrel
