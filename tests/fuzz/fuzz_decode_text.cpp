// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-file decoder against validators written here from the encodings' definitions.
//  - The strict UTF-8, UTF-16 and UTF-32 decoders accept exactly what the validators accept, and
//    what they accept encodes back to the same bytes.
//  - The file decoder reads valid UTF-8 without U+0000 and without a mark as "utf-8", exactly;
//    every reading it reports as undamaged encodes back to the input in the encoding it names
//    (with the mark it saw); a reading with damage comes only from input that is no valid UTF-8.
#include "documents/decoding.h"

#include <QByteArray>
#include <QStringEncoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kavrel;

namespace {

// Ends the process on a broken property, so libFuzzer records the input as a crash; std::abort
// does not depend on NDEBUG, so unlike assert it also stops release builds.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// RFC 3629, table 3-7 of the Unicode standard: well-formed byte sequences.
bool valid_utf8(const std::uint8_t* d, std::size_t n)
{
    // Walks one whole sequence per step; any ill-formed lead byte, missing byte or out-of-range
    // continuation byte rejects the whole input at once.
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = d[i];
        std::size_t length = 0;
        // The low and high bounds apply only to the second byte. The default 80..BF accepts any
        // continuation byte. Lead bytes E0, ED, F0 and F4 narrow this range to shut out overlong
        // forms, the surrogates U+D800..U+DFFF and values past U+10FFFF.
        std::uint8_t low = 0x80, high = 0xBF;
        if (b <= 0x7F) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b == 0xE0) {
            length = 3, low = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            length = 3;
        } else if (b == 0xED) {
            length = 3, high = 0x9F;
        } else if (b == 0xF0) {
            length = 4, low = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            length = 4;
        } else if (b == 0xF4) {
            length = 4, high = 0x8F;
        } else {
            // Lead bytes C0, C1 and F5..FF are rejected here, and so is a continuation byte 80..BF
            // with no lead byte before it.
            return false;
        }
        // A sequence cut off by the end of the input is rejected before any read past n. For
        // example, E0 at i = 1 with n = 2 gives 1 + 3 > 2.
        if (i + length > n)
            return false;
        // For example, E0 80 80 would be an overlong form of U+0000; its second byte 80 is below
        // the low bound A0, so the input is rejected.
        if (d[i + 1] < low || d[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (d[i + k] < 0x80 || d[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

// Builds one code unit from `width` bytes in the given order: bytes 12 34 give 0x3412
// little-endian and 0x1234 big-endian.
std::uint32_t unit(const std::uint8_t* d, int width, bool little)
{
    std::uint32_t value = 0;
    for (int k = 0; k < width; ++k)
        value |= std::uint32_t(d[little ? k : width - 1 - k]) << (8 * k);
    return value;
}

// The byte order a strict wide decoder uses, and how many mark bytes it drops.
bool wide_order(const std::uint8_t* d, std::size_t n, int width, std::size_t& mark)
{
    // Unless a mark is matched, nothing is skipped and the input is read little-endian. The UTF-32
    // little-endian mark FF FE 00 00 begins with the UTF-16 one, so only `width` keeps the two
    // apart.
    mark = 0;
    if (width == 2 && n >= 2 && d[0] == 0xFF && d[1] == 0xFE)
        return mark = 2, true;
    if (width == 2 && n >= 2 && d[0] == 0xFE && d[1] == 0xFF)
        return mark = 2, false;
    if (width == 4 && n >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0)
        return mark = 4, true;
    if (width == 4 && n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF)
        return mark = 4, false;
    return true;
}

// Rejects an odd byte count, a low surrogate with no high one before it, and a high surrogate not
// followed by a low one.
bool valid_utf16(const std::uint8_t* d, std::size_t n)
{
    if (n % 2 != 0)
        return false;
    std::size_t mark = 0;
    const bool little = wide_order(d, n, 2, mark);
    for (std::size_t i = mark; i < n; i += 2) {
        const std::uint32_t u = unit(d + i, 2, little);
        // A low surrogate can only be reached here unpaired, because a valid pair is stepped over
        // whole by the extra i += 2 below.
        if (u >= 0xDC00 && u <= 0xDFFF)
            return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate as the last unit leaves its pair incomplete.
            if (i + 4 > n)
                return false;
            const std::uint32_t next = unit(d + i + 2, 2, little);
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
            i += 2;
        }
    }
    return true;
}

// Only Unicode scalar values pass: bytes 00 00 11 00 read little-endian give 0x110000, which is
// rejected, as is any surrogate.
bool valid_utf32(const std::uint8_t* d, std::size_t n)
{
    if (n % 4 != 0)
        return false;
    std::size_t mark = 0;
    const bool little = wide_order(d, n, 4, mark);
    for (std::size_t i = mark; i < n; i += 4) {
        const std::uint32_t u = unit(d + i, 4, little);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            return false;
    }
    return true;
}

// Re-encodes `text` without a mark. Width 2 writes the QString's UTF-16 units as they are, so a
// surrogate pair stays two units; width 4 goes through toUcs4, one unit per code point.
QByteArray wide_bytes(const QString& text, int width, bool little)
{
    QByteArray out;
    const auto put = [&](std::uint32_t u) {
        for (int k = 0; k < width; ++k)
            out.append(char((u >> (8 * (little ? k : width - 1 - k))) & 0xFF));
    };
    if (width == 2) {
        for (QChar c : text)
            put(c.unicode());
    } else {
        for (char32_t c : text.toUcs4())
            put(c);
    }
    return out;
}

// Whether `text` encodes back to `bytes` in `width`-byte units in either byte order, with the
// byte-order mark when `marked`.
bool wide_round_trip(const QString& text, QByteArrayView bytes, int width, bool marked)
{
    // The decoded result names only "utf-16" or "utf-32" and no byte order, so a match in either
    // order is accepted.
    for (bool little : {true, false}) {
        QByteArray expected = wide_bytes(text, width, little);
        if (marked)
            expected.prepend(wide_bytes(QString(QChar(0xFEFF)), width, little));
        if (expected == bytes)
            return true;
    }
    return false;
}

// Each strict decoder must accept exactly the inputs its validator accepts, and what it accepts
// must encode back to the input bytes.
void check_strict(const std::uint8_t* d, std::size_t n, QByteArrayView bytes)
{
    const std::optional<QString> utf8 = decode_utf8_strict(bytes);
    require(utf8.has_value() == valid_utf8(d, n));
    if (utf8)
        require(utf8->toUtf8() == bytes);

    const std::optional<QString> utf16 = decode_utf16_strict(bytes);
    require(utf16.has_value() == valid_utf16(d, n));
    if (utf16) {
        std::size_t mark = 0;
        const bool little = wide_order(d, n, 2, mark);
        // The mark is sliced off because wide_bytes writes none; the order comes from wide_order,
        // so an unmarked input must round-trip as little-endian.
        require(wide_bytes(*utf16, 2, little) == bytes.sliced(qsizetype(mark)));
    }

    const std::optional<QString> utf32 = decode_utf32_strict(bytes);
    require(utf32.has_value() == valid_utf32(d, n));
    if (utf32) {
        std::size_t mark = 0;
        const bool little = wide_order(d, n, 4, mark);
        require(wide_bytes(*utf32, 4, little) == bytes.sliced(qsizetype(mark)));
    }
}

void check_file_decoder(const std::uint8_t* d, std::size_t n, QByteArrayView bytes)
{
    const std::optional<DecodedText> decoded = decode_text_bytes(bytes);
    // The UTF-8 byte-order mark EF BB BF.
    const bool utf8_mark = n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF;
    const bool has_nul = bytes.contains('\0');
    // Plain valid UTF-8 with no NUL byte and no mark leaves the file decoder no choice: it must
    // give undamaged "utf-8" with the same text.
    if (valid_utf8(d, n) && !has_nul && !utf8_mark) {
        require(decoded.has_value());
        require(decoded->encoding == u"utf-8" && !decoded->had_bom && !decoded->damage);
        require(decoded->text.toUtf8() == bytes);
    }
    // The decoder may refuse an input; in that case there is nothing more to check.
    if (!decoded)
        return;
    // Damage is allowed only under a UTF-8 reading ("utf-8" or "utf-8-sig"), and only when the
    // bytes after any UTF-8 mark are not valid UTF-8.
    if (decoded->damage) {
        require(decoded->encoding.startsWith(u"utf-8"));
        require(!valid_utf8(d + (utf8_mark ? 3 : 0), n - (utf8_mark ? 3 : 0)));
        return;
    }
    // Every undamaged reading must encode back to the input exactly, mark included; an encoding
    // name outside these four fails the run.
    if (decoded->encoding == u"utf-8")
        require(!decoded->had_bom && decoded->text.toUtf8() == bytes);
    else if (decoded->encoding == u"utf-8-sig")
        require(decoded->had_bom && "\xEF\xBB\xBF" + decoded->text.toUtf8() == bytes);
    else if (decoded->encoding == u"utf-16")
        require(wide_round_trip(decoded->text, bytes, 2, decoded->had_bom));
    else if (decoded->encoding == u"utf-32")
        require(wide_round_trip(decoded->text, bytes, 4, decoded->had_bom));
    else
        require(false);
}

} // namespace

// The libFuzzer entry point; the replay runner calls it too, so every corpus file runs both
// checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input may arrive as a null pointer. Pointing d at a static byte gives the
    // validators and QByteArrayView a non-null pointer, and with size 0 that byte is never read.
    static const std::uint8_t none = 0;
    const std::uint8_t* d = data ? data : &none;
    const QByteArrayView bytes(reinterpret_cast<const char*>(d), qsizetype(size));
    check_strict(d, size, bytes);
    check_file_decoder(d, size, bytes);
    return 0;
}
