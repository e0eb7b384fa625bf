// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/decoding.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavrel {

namespace {

constexpr bool is_surrogate(char32_t c) { return (c & 0xFFFFF800u) == 0xD800u; }
constexpr bool is_high_surrogate(char16_t c) { return (c & 0xFC00u) == 0xD800u; }
constexpr bool is_low_surrogate(char16_t c) { return (c & 0xFC00u) == 0xDC00u; }
constexpr bool is_continuation(uchar b) { return (b & 0xC0u) == 0x80u; }

// Copies the run of ASCII bytes that starts at `in` to `out` as UTF-16 and returns its length.
// It may write up to 16 units past the run, but never beyond the output position that the same
// number of input bytes would reach, which the caller's buffer holds.
inline qsizetype copy_ascii_run(const uchar* in, const uchar* end, char16_t* out)
{
    const uchar* const start = in;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - in >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(chunk));
        if (mask != 0) {
            return (in - start) + std::countr_zero(mask);
        }
        in += 16;
        out += 16;
    }
#else
    while (end - in >= 8) {
        quint64 word;
        std::memcpy(&word, in, sizeof word);
        if (word & 0x8080808080808080ull) {
            break;
        }
        for (int i = 0; i < 8; ++i) {
            out[i] = in[i];
        }
        in += 8;
        out += 8;
    }
#endif
    while (in < end && *in < 0x80) {
        *out++ = *in++;
    }
    return in - start;
}

template <typename Unit>
inline Unit load_unit(const char* p, ByteOrder order)
{
    return order == ByteOrder::LittleEndian ? qFromLittleEndian<Unit>(p) : qFromBigEndian<Unit>(p);
}

bool contains_nul(QStringView text) { return text.contains(QChar(u'\0')); }

} // namespace

std::optional<QString> decode_utf8_strict(QByteArrayView bytes)
{
    // Every byte yields at most one UTF-16 unit (a four-byte sequence yields two), so the input
    // length bounds the output and one allocation is enough.
    QString result(bytes.size(), Qt::Uninitialized);
    char16_t* const out_begin = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = out_begin;
    const uchar* in = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = in + bytes.size();

    while (in < end) {
        const uchar b0 = *in;
        if (b0 < 0x80) {
            const qsizetype n = copy_ascii_run(in, end, out);
            in += n;
            out += n;
        } else if ((b0 & 0xF0u) == 0xE0u) {
            // Three bytes: the rest of the BMP, Tamil included. Tamil words are runs of them,
            // so stay in this loop until the run ends rather than going round the dispatch.
            do {
                if (end - in < 3 || !is_continuation(in[1]) || !is_continuation(in[2])) {
                    return std::nullopt;
                }
                const char32_t c = (char32_t(in[0] & 0x0Fu) << 12) | (char32_t(in[1] & 0x3Fu) << 6)
                    | char32_t(in[2] & 0x3Fu);
                if (c < 0x800 || is_surrogate(c)) { // overlong, or an encoded surrogate
                    return std::nullopt;
                }
                *out++ = char16_t(c);
                in += 3;
            } while (in < end && (*in & 0xF0u) == 0xE0u);
        } else if (b0 >= 0xC2 && b0 < 0xE0) {
            // Two bytes; C0 and C1 could only start overlong forms.
            if (end - in < 2 || !is_continuation(in[1])) {
                return std::nullopt;
            }
            *out++ = char16_t((char32_t(b0 & 0x1Fu) << 6) | char32_t(in[1] & 0x3Fu));
            in += 2;
        } else if (b0 >= 0xF0 && b0 < 0xF5) {
            if (end - in < 4 || !is_continuation(in[1]) || !is_continuation(in[2])
                || !is_continuation(in[3])) {
                return std::nullopt;
            }
            const char32_t c = (char32_t(b0 & 0x07u) << 18) | (char32_t(in[1] & 0x3Fu) << 12)
                | (char32_t(in[2] & 0x3Fu) << 6) | char32_t(in[3] & 0x3Fu);
            if (c < 0x10000 || c > 0x10FFFF) { // overlong, or beyond Unicode
                return std::nullopt;
            }
            out[0] = char16_t(0xD800u + ((c - 0x10000u) >> 10));
            out[1] = char16_t(0xDC00u + ((c - 0x10000u) & 0x3FFu));
            out += 2;
            in += 4;
        } else {
            // A stray continuation byte, C0, C1 or F5..FF.
            return std::nullopt;
        }
    }
    result.resize(out - out_begin);
    return result;
}

std::optional<QString> decode_utf16_strict(QByteArrayView bytes, ByteOrder unmarked)
{
    const char* src = bytes.data();
    qsizetype size = bytes.size();
    ByteOrder order = unmarked;
    if (size >= 2) {
        const auto b0 = uchar(src[0]);
        const auto b1 = uchar(src[1]);
        const bool le_mark = b0 == 0xFF && b1 == 0xFE;
        const bool be_mark = b0 == 0xFE && b1 == 0xFF;
        if (le_mark || be_mark) {
            order = le_mark ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
            src += 2;
            size -= 2;
        }
    }
    if (size % 2 != 0) {
        return std::nullopt;
    }
    const qsizetype count = size / 2;
    QString result(count, Qt::Uninitialized);
    char16_t* const dst = reinterpret_cast<char16_t*>(result.data());

    // Convert in blocks that stay in cache and check the surrogates of each block right after;
    // on a little-endian host little-endian input is a plain copy.
    constexpr qsizetype block = 8192;
    qsizetype converted = 0;
    qsizetype i = 0;
    while (converted < count) {
        const qsizetype n = std::min(block, count - converted);
        if (order == ByteOrder::LittleEndian) {
            qFromLittleEndian<char16_t>(src + 2 * converted, n, dst + converted);
        } else {
            qFromBigEndian<char16_t>(src + 2 * converted, n, dst + converted);
        }
        converted += n;
        while (i < converted) {
            const char16_t c = dst[i];
            if ((c & 0xF800u) != 0xD800u) {
                ++i;
                continue;
            }
            if (!is_high_surrogate(c)) {
                return std::nullopt;
            }
            if (i + 1 == converted) {
                if (converted == count) {
                    return std::nullopt;
                }
                break; // its partner is in the next block
            }
            if (!is_low_surrogate(dst[i + 1])) {
                return std::nullopt;
            }
            i += 2;
        }
    }
    return result;
}

std::optional<QString> decode_utf32_strict(QByteArrayView bytes, ByteOrder unmarked)
{
    const char* src = bytes.data();
    qsizetype size = bytes.size();
    ByteOrder order = unmarked;
    if (size >= 4) {
        static constexpr char le_mark[4] = {'\xFF', '\xFE', '\0', '\0'};
        static constexpr char be_mark[4] = {'\0', '\0', '\xFE', '\xFF'};
        if (std::memcmp(src, le_mark, 4) == 0) {
            order = ByteOrder::LittleEndian;
            src += 4;
            size -= 4;
        } else if (std::memcmp(src, be_mark, 4) == 0) {
            order = ByteOrder::BigEndian;
            src += 4;
            size -= 4;
        }
    }
    if (size % 4 != 0) {
        return std::nullopt;
    }
    // At most two UTF-16 units per code point.
    QString result(size / 2, Qt::Uninitialized);
    char16_t* const out_begin = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = out_begin;
    for (const char* p = src; p != src + size; p += 4) {
        const char32_t c = load_unit<quint32>(p, order);
        if (c < 0x10000) {
            if (is_surrogate(c)) {
                return std::nullopt;
            }
            *out++ = char16_t(c);
        } else if (c <= 0x10FFFF) {
            out[0] = char16_t(0xD800u + ((c - 0x10000u) >> 10));
            out[1] = char16_t(0xDC00u + ((c - 0x10000u) & 0x3FFu));
            out += 2;
        } else {
            return std::nullopt;
        }
    }
    result.resize(out - out_begin);
    return result;
}

int wide_ascii_nul_lane(QByteArrayView raw, int width)
{
    const qsizetype size = raw.size();
    if (width <= 0 || size < 2 * qsizetype(width) || size % width != 0) {
        return -1;
    }
    // OR together the bytes of each lane; lane k passes when every other lane is all zero.
    QVarLengthArray<uchar, 4> lanes(width, 0);
    const auto* p = reinterpret_cast<const uchar*>(raw.data());
    for (qsizetype pos = 0; pos < size; pos += width) {
        for (int k = 0; k < width; ++k) {
            lanes[k] |= p[pos + k];
        }
    }
    for (int k = 0; k < width; ++k) {
        bool others_zero = true;
        for (int j = 0; j < width && others_zero; ++j) {
            others_zero = j == k || lanes[j] == 0;
        }
        if (others_zero) {
            return k;
        }
    }
    return -1;
}

bool has_wide_ascii_nul_pattern(QByteArrayView raw, int width)
{
    return wide_ascii_nul_lane(raw, width) >= 0;
}

std::optional<DecodedText> decode_text_bytes(QByteArrayView raw)
{
    const auto starts_with = [raw](std::initializer_list<uchar> prefix) {
        if (raw.size() < qsizetype(prefix.size())) {
            return false;
        }
        return std::equal(prefix.begin(), prefix.end(), reinterpret_cast<const uchar*>(raw.data()));
    };

    // A byte-order mark names the only candidate; the four-byte UTF-32 marks come first because
    // FF FE 00 00 also begins with the UTF-16 mark FF FE.
    if (starts_with({0xFF, 0xFE, 0x00, 0x00}) || starts_with({0x00, 0x00, 0xFE, 0xFF})) {
        auto text = decode_utf32_strict(raw);
        if (!text) {
            return std::nullopt;
        }
        return DecodedText{std::move(*text), QStringLiteral("utf-32"), true};
    }
    if (starts_with({0xFF, 0xFE}) || starts_with({0xFE, 0xFF})) {
        auto text = decode_utf16_strict(raw);
        if (!text) {
            return std::nullopt;
        }
        return DecodedText{std::move(*text), QStringLiteral("utf-16"), true};
    }
    if (starts_with({0xEF, 0xBB, 0xBF})) {
        auto text = decode_utf8_strict(raw.sliced(3));
        if (!text) {
            return std::nullopt;
        }
        return DecodedText{std::move(*text), QStringLiteral("utf-8-sig"), true};
    }

    // No mark: UTF-8 first. Strict UTF-8 yields U+0000 exactly where the bytes hold 00, so the
    // raw bytes answer whether the text has one without scanning the decoded text.
    std::optional<DecodedText> fallback;
    if (auto text = decode_utf8_strict(raw)) {
        DecodedText decoded{std::move(*text), QStringLiteral("utf-8"), false};
        if (raw.isEmpty() || std::memchr(raw.data(), 0, size_t(raw.size())) == nullptr) {
            return decoded;
        }
        fallback = std::move(decoded);
    }

    // The wide readings. A lane pattern only ever overrides a UTF-8 reading that holds U+0000;
    // when UTF-8 failed outright, the first NUL-free wide reading wins as it is.
    struct Wide {
        int width;
        QString name;
        std::optional<QString> (*decode)(QByteArrayView, ByteOrder);
    };
    const Wide wides[] = {
        {2, QStringLiteral("utf-16"), &decode_utf16_strict},
        {4, QStringLiteral("utf-32"), &decode_utf32_strict},
    };
    for (const Wide& wide : wides) {
        ByteOrder order = ByteOrder::LittleEndian;
        if (fallback) {
            const int lane = wide_ascii_nul_lane(raw, wide.width);
            if (lane < 0) {
                continue;
            }
            // Non-zero bytes only in the last lane of every unit: ASCII-range text in big-endian
            // order. Read little-endian it would become unrelated characters (or fail for UTF-32).
            if (lane == wide.width - 1) {
                order = ByteOrder::BigEndian;
            }
        }
        auto text = wide.decode(raw, order);
        if (!text) {
            continue;
        }
        if (contains_nul(*text)) {
            if (!fallback) {
                fallback = DecodedText{std::move(*text), wide.name, false};
            }
            continue;
        }
        return DecodedText{std::move(*text), wide.name, false};
    }
    return fallback;
}

QString detect_newline_style(QStringView text)
{
    qsizetype crlf = 0;
    qsizetype cr = 0;
    qsizetype lf = 0;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (; p != end; ++p) {
        if (*p == u'\n') {
            ++lf;
        } else if (*p == u'\r') {
            if (p + 1 != end && p[1] == u'\n') {
                ++crlf;
                ++p;
            } else {
                ++cr;
            }
        }
    }
    if (crlf == 0 && cr == 0 && lf == 0) {
        return QString();
    }
    if (crlf >= lf && crlf >= cr) {
        return QStringLiteral("CRLF");
    }
    if (lf >= cr) {
        return QStringLiteral("LF");
    }
    return QStringLiteral("CR");
}

void unify_newlines(QString& text)
{
    const QStringView view(text);
    qsizetype cr = view.indexOf(u'\r');
    if (cr < 0) {
        return;
    }
    const qsizetype size = text.size();
    char16_t* const d = reinterpret_cast<char16_t*>(text.data());
    // Move the stretches between CRs down over the dropped LFs; `cr` indexes the next CR in the
    // original layout, which is never overwritten before it is read.
    qsizetype read = cr;
    qsizetype write = cr;
    while (cr >= 0) {
        if (cr > read) {
            std::memmove(d + write, d + read, size_t(cr - read) * sizeof(char16_t));
            write += cr - read;
        }
        d[write++] = u'\n';
        read = cr + 1;
        if (read < size && d[read] == u'\n') {
            ++read;
        }
        cr = QStringView(d + read, d + size).indexOf(u'\r');
        if (cr >= 0) {
            cr += read;
        }
    }
    if (read < size) {
        std::memmove(d + write, d + read, size_t(size - read) * sizeof(char16_t));
        write += size - read;
    }
    text.resize(write);
}

QString native_newline()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("CRLF");
#else
    return QStringLiteral("LF");
#endif
}

QString describe_source_format(bool has_path, const QString& encoding, bool had_bom,
                               const QString& newline, const QString& native_newline)
{
    if (!has_path) {
        return QStringLiteral("New document (will be saved as UTF-8, no BOM, %1)").arg(native_newline);
    }
    QString enc = encoding;
    if (enc.isEmpty()) {
        enc = QStringLiteral("unknown");
    } else if (enc == u"utf-8-sig") {
        enc = QStringLiteral("utf-8");
    }
    return QStringLiteral("%1, %2, %3")
        .arg(enc, had_bom ? QStringLiteral("with BOM") : QStringLiteral("no BOM"),
             newline.isEmpty() ? QStringLiteral("single line") : newline);
}

QStringList pending_conversions(const QString& encoding, bool had_bom, const QString& newline,
                                const QString& native_newline)
{
    QStringList items;
    if (encoding == u"utf-16" || encoding == u"utf-32") {
        items << QStringLiteral("%1 → UTF-8").arg(encoding.toUpper());
    }
    if (had_bom) {
        items << QStringLiteral("byte-order mark removed");
    }
    if (!newline.isEmpty() && newline != native_newline) {
        items << QStringLiteral("%1 → %2 line endings").arg(newline, native_newline);
    }
    return items;
}

QString conversion_notice(const QStringList& conversions)
{
    if (conversions.isEmpty()) {
        return QString();
    }
    return QStringLiteral("Note: saving this file will convert it — ") + conversions.join(u"; ");
}

} // namespace kavrel
