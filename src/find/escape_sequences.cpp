// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/escape_sequences.h"

#include "platform/hex_digits.h"

namespace kavrel {

namespace {

// The value of `count` hex digits at `from`, or -1 when any of them is missing or not hex.
int hex_value(const QString& text, qsizetype from, int count)
{
    // A sequence cut short by the end of the text counts as missing digits: for "\x4" ending the
    // text, from is 2, count is 2 and size is 3, so the result is -1.
    if (from + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hex_digit_value(text.at(from + i).unicode());
        if (digit < 0)
            return -1;
        // Digits are read most significant first, so "4A" gives 4 * 16 + 10 = 74.
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString encode_special_sequences(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Each character is written on its own, so a backslash already in the text is doubled and
    // cannot be read back as the start of a sequence: a backslash followed by n encodes as three
    // characters, \\n, and decodes to the same two.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\v':
            out += QLatin1String("\\v");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString decode_special_sequences(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        // A backslash in the last place has nothing after it to pair with, so it is copied as it
        // is.
        if (c != u'\\' || i + 1 >= size) {
            out += c;
            ++i;
            continue;
        }
        const char16_t next = text.at(i + 1).unicode();
        char16_t decoded = 0;
        qsizetype length = 2;
        bool matched = true;
        switch (next) {
        case u'n': decoded = u'\n'; break;
        case u'r': decoded = u'\r'; break;
        case u't': decoded = u'\t'; break;
        case u'f': decoded = u'\f'; break;
        case u'v': decoded = u'\v'; break;
        case u'0': decoded = u'\0'; break;
        case u'\\': decoded = u'\\'; break;
        case u'x':
        case u'u': {
            const int digits = next == u'x' ? 2 : 4;
            const int value = hex_value(text, i + 2, digits);
            matched = value >= 0;
            decoded = static_cast<char16_t>(value);
            length = 2 + digits;
            break;
        }
        default:
            matched = false;
        }
        if (matched) {
            out += QChar(decoded);
            i += length;
        } else {
            // Not a sequence: the backslash stays, and scanning goes on right after it.
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace kavrel
