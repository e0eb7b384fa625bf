// SPDX-License-Identifier: GPL-3.0-or-later
// The search-query encoding: any text gives only unreserved characters, "+" and "%XX" with
// upper-case digits, and reading that back (plus as space, %XX as its byte) gives the text's
// UTF-8 bytes. The input bytes are taken as UTF-8, damaged sequences included.
#include "find/search_query.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
           || c == '-' || c == '~';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower case is not allowed
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray encoded = kavrel::encode_search_query(text).toLatin1();
    QByteArray decoded;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            if (i + 2 >= encoded.size())
                std::abort();
            const int high = hex_digit(encoded.at(i + 1));
            const int low = hex_digit(encoded.at(i + 2));
            if (high < 0 || low < 0)
                std::abort();
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (unreserved(c)) {
            decoded += c;
        } else {
            std::abort();
        }
    }
    if (decoded != text.toUtf8())
        std::abort();
    return 0;
}
