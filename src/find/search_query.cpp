// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/search_query.h"

#include <QByteArray>

namespace kavrel {

QString encode_search_query(const QString& text)
{
    // Percent-encoding keeps exactly the unreserved characters and writes upper-case digits;
    // the space is kept out of it so that it can become "+".
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

QString search_url(const QString& prefix, const QString& text)
{
    return prefix + encode_search_query(text);
}

} // namespace kavrel
