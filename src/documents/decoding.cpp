// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/decoding.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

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

// The controls that plain text is made of; any other control character is a sign of binary data.
constexpr bool is_text_control(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Format characters that turn up in ordinary prose: the soft hyphen, the zero-width space,
// non-joiner and joiner (Tamil needs the last two), the direction marks, the word joiner and
// U+FEFF. The others (bidirectional embeddings, invisible operators and the like) are rare in
// text but frequent where two ASCII bytes are misread as one UTF-16 unit.
constexpr bool is_common_format(char32_t c)
{
    return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

constexpr bool is_noncharacter(char32_t c)
{
    return (c & 0xFFFEu) == 0xFFFEu || (c >= 0xFDD0 && c <= 0xFDEF);
}

// Japanese writes Han, Hiragana and Katakana side by side and Chinese adds Bopomofo: one script
// here. Common and inherited characters (punctuation, digits, combining marks) belong to none.
QChar::Script script_family(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    switch (script) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    case QChar::Script_Common:
    case QChar::Script_Inherited:
        return QChar::Script_Unknown;
    default:
        return script;
    }
}

// What the believability test needs to know of one character, packed in 16 bits so that the
// BMP can be remembered in a table while a long text is read.
enum CharClass : quint16 { Plain = 1, Unusual = 2, Impossible = 3 };

quint16 classify(char32_t c)
{
    CharClass kind = Plain;
    switch (QChar::category(c)) {
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Other_Surrogate:
        kind = Impossible;
        break;
    case QChar::Other_Control:
        kind = is_text_control(c) ? Plain : Unusual;
        break;
    case QChar::Other_Format:
        kind = is_common_format(c) ? Plain : Unusual;
        break;
    default:
        kind = is_noncharacter(c) ? Impossible : Plain;
        break;
    }
    return quint16(kind | (script_family(c) << 8));
}

// The byte statistics below look at no more than the start of a file: a text does not change its
// nature after its first MiB, and the whole of a large file would cost more than the decoding.
constexpr qsizetype sample_size = qsizetype(1) << 20;

// The byte order an unmarked wide text most likely has. The characters of a text gather in few
// 256-character blocks (ASCII, Tamil, the Han range) while their low bytes spread, so the byte
// position of a unit with fewer distinct values holds the high byte: big-endian when that is
// the first. A tie keeps little-endian.
ByteOrder likely_byte_order(QByteArrayView raw, int width)
{
    const qsizetype size = std::min<qsizetype>(raw.size(), sample_size);
    bool first[256] = {};
    bool last[256] = {};
    const auto* p = reinterpret_cast<const uchar*>(raw.data());
    for (qsizetype pos = 0; pos + width <= size; pos += width) {
        first[p[pos]] = true;
        last[p[pos + width - 1]] = true;
    }
    const auto first_count = std::count(std::begin(first), std::end(first), true);
    const auto last_count = std::count(std::begin(last), std::end(last), true);
    return first_count < last_count ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
}

constexpr bool is_ascii_text_byte(uchar b) { return (b >= 0x20 && b < 0x7F) || is_text_control(b); }

// Whether most two-byte units of `raw` are two ASCII text bytes: 8-bit text (English, or the
// ASCII part of UTF-8) paired up, which reads as UTF-16 in the Han range and U+2000..U+207F.
// Real UTF-16 puts a zero beside every ASCII character; of Han only about one in five has two
// such bytes.
bool is_mostly_paired_ascii(QByteArrayView raw)
{
    const qsizetype size = std::min<qsizetype>(raw.size(), sample_size);
    const auto* p = reinterpret_cast<const uchar*>(raw.data());
    qsizetype pairs = 0;
    for (qsizetype pos = 0; pos + 1 < size; pos += 2) {
        pairs += is_ascii_text_byte(p[pos]) && is_ascii_text_byte(p[pos + 1]);
    }
    return pairs * 4 > size;
}

// 1-based line and column of position `pos` in `text`, lines ending at LF, CR LF or a lone CR.
// The character at `pos` is no line end itself, so a CR LF pair is never split by `pos`.
std::pair<qsizetype, qsizetype> line_and_column(QStringView text, qsizetype pos)
{
    qsizetype line = 1;
    qsizetype line_start = 0;
    for (qsizetype i = 0; i < pos; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < pos && text[i + 1] == u'\n') {
            ++i;
        } else if (c != u'\n' && c != u'\r') {
            continue;
        }
        ++line;
        line_start = i + 1;
    }
    return {line, pos - line_start + 1};
}

// The report of a damaged reading; `base` is the offset of the decoded bytes in the file.
DamageReport damage_report(const Utf8Repair& repair, qsizetype base)
{
    DamageReport report;
    report.sequences = qsizetype(repair.replacements.size());
    for (const Replacement& r : repair.replacements) {
        report.bytes += r.byte_length;
    }
    const Replacement& first = repair.replacements.front();
    report.first_offset = base + first.byte_offset;
    std::tie(report.first_line, report.first_column) = line_and_column(repair.text, first.text_position);
    return report;
}

// The lenient reading of `bytes` when they are whole UTF-8 characters up to a last one cut by the
// end, found without decoding anything else leniently: otherwise std::nullopt.
std::optional<Utf8Repair> decode_cut_utf8(QByteArrayView bytes)
{
    // The cut character's lead is among the last three bytes, followed only by continuation
    // bytes, fewer than it asks for; and the first of them must be one it allows.
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype lead = size - 1;
    while (lead >= 0 && lead > size - 4 && is_continuation(p[lead])) {
        --lead;
    }
    if (lead < 0 || lead <= size - 4 || p[lead] < 0xC2 || p[lead] > 0xF4) {
        return std::nullopt;
    }
    const uchar b0 = p[lead];
    const qsizetype tail = size - lead;
    const qsizetype length = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    if (tail >= length) {
        return std::nullopt;
    }
    if (tail > 1) {
        const uchar b1 = p[lead + 1];
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90)
            || (b0 == 0xF4 && b1 > 0x8F)) {
            return std::nullopt;
        }
    }
    std::optional<QString> whole = decode_utf8_strict(bytes.first(lead));
    if (!whole) {
        return std::nullopt;
    }
    Utf8Repair repair;
    repair.replacements.push_back({lead, tail, whole->size()});
    repair.text = std::move(*whole);
    repair.text.append(QChar(u'\uFFFD'));
    repair.cut_at_end = true;
    return repair;
}

// A damaged UTF-8 reading as the opener returns it; `base` is where its bytes start in the file.
DecodedText damaged_utf8(Utf8Repair repair, qsizetype base, bool had_bom)
{
    const DamageReport report = damage_report(repair, base);
    QString encoding = had_bom ? QStringLiteral("utf-8-sig") : QStringLiteral("utf-8");
    return DecodedText{std::move(repair.text), std::move(encoding), had_bom, report};
}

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

Utf8Repair decode_utf8_lenient(QByteArrayView bytes)
{
    Utf8Repair repair;
    // As in the strict decoder the input length bounds the output: a damaged sequence of any
    // length yields one unit.
    repair.text = QString(bytes.size(), Qt::Uninitialized);
    char16_t* const out_begin = reinterpret_cast<char16_t*>(repair.text.data());
    char16_t* out = out_begin;
    const uchar* const begin = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* in = begin;
    const uchar* const end = in + bytes.size();

    while (in < end) {
        const uchar b0 = *in;
        if (b0 < 0x80) {
            const qsizetype n = copy_ascii_run(in, end, out);
            in += n;
            out += n;
            continue;
        }
        // How many continuation bytes the lead asks for, and the range its first one must fall
        // in; the narrowed ranges are what keeps out overlong forms, surrogates and values
        // beyond U+10FFFF, so that a bad second byte ends the subpart right after the lead.
        int need = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            low = b0 == 0xE0 ? 0xA0 : 0x80;
            high = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            low = b0 == 0xF0 ? 0x90 : 0x80;
            high = b0 == 0xF4 ? 0x8F : 0xBF;
        }
        const qsizetype available = end - in;
        qsizetype taken = 1;
        if (need > 0 && available > 1 && in[1] >= low && in[1] <= high) {
            taken = 2;
            while (taken <= need && taken < available && is_continuation(in[taken])) {
                ++taken;
            }
        }
        if (need > 0 && taken == need + 1) {
            char32_t c = char32_t(b0) & (0x7Fu >> (need + 1));
            for (qsizetype k = 1; k < taken; ++k) {
                c = (c << 6) | char32_t(in[k] & 0x3Fu);
            }
            if (c >= 0x10000) {
                out[0] = char16_t(0xD800u + ((c - 0x10000u) >> 10));
                out[1] = char16_t(0xDC00u + ((c - 0x10000u) & 0x3FFu));
                out += 2;
            } else {
                *out++ = char16_t(c);
            }
        } else {
            repair.replacements.push_back({in - begin, taken, out - out_begin});
            *out++ = u'\uFFFD';
            repair.cut_at_end = need > 0 && taken == available;
        }
        in += taken;
    }
    repair.text.resize(out - out_begin);
    return repair;
}

bool is_plausible_damaged_utf8(const Utf8Repair& repair, qsizetype byte_count)
{
    auto counted_end = repair.replacements.end();
    if (repair.cut_at_end && counted_end != repair.replacements.begin()) {
        --counted_end;
    }
    // One stray byte damages at most the character it interrupts and the continuation bytes it
    // orphans, which may be split by a character it happens to make with some of them: all
    // within three bytes of each other.
    constexpr qsizetype same_place_gap = 3;
    qsizetype places = 0;
    qsizetype unreadable = 0;
    qsizetype previous_end = std::numeric_limits<qsizetype>::min() / 2;
    for (auto it = repair.replacements.begin(); it != counted_end; ++it) {
        places += it->byte_offset - previous_end > same_place_gap;
        unreadable += it->byte_length;
        previous_end = it->byte_offset + it->byte_length;
    }
    for (QChar c : repair.text) {
        const char16_t u = c.unicode();
        if (u == 0) {
            return false;
        }
        if ((u < 0x20 || (u >= 0x7F && u <= 0x9F)) && !is_text_control(u) && u != 0x1B) {
            ++places;
        }
    }
    return places <= std::max<qsizetype>(1, byte_count / 128) && unreadable * 4 <= byte_count;
}

bool is_believable_wide_text(QStringView text)
{
    struct Family {
        quint16 script;
        qsizetype letters;
    };
    std::array<Family, 8> families{};
    std::size_t family_count = 0;
    qsizetype letters = 0;
    qsizetype unusual = 0;
    // The BMP classes met so far; Qt's property lookups cost more than a long text can afford
    // to repeat for every unit.
    std::vector<quint16> known(text.size() > 4096 ? 0x10000 : 0);

    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        char32_t c = *p++;
        quint16 info = 0;
        if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
            info = classify(QChar::surrogateToUcs4(char16_t(c), *p++));
        } else if (known.empty()) {
            info = classify(c);
        } else {
            info = known[c];
            if (info == 0) {
                info = known[c] = classify(c);
            }
        }
        const auto kind = CharClass(info & 0xFF);
        if (kind == Impossible) {
            return false;
        }
        unusual += kind == Unusual;
        const quint16 script = info >> 8;
        if (script == QChar::Script_Unknown) {
            continue;
        }
        ++letters;
        // Scripts run in words, so the last family found is nearly always the one.
        if (family_count > 0 && families[family_count - 1].script == script) {
            ++families[family_count - 1].letters;
            continue;
        }
        auto* const family = std::find_if(families.begin(), families.begin() + family_count,
                                          [script](const Family& f) { return f.script == script; });
        if (family != families.begin() + family_count) {
            ++family->letters;
            std::swap(*family, families[family_count - 1]);
        } else if (family_count == families.size()) {
            return false;
        } else {
            families[family_count++] = {script, 1};
        }
    }
    const auto main_scripts = std::count_if(families.begin(), families.begin() + family_count,
                                            [letters](const Family& f) { return f.letters * 16 >= letters; });
    return main_scripts <= 2 && unusual * 64 <= text.size();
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
    // OR together the bytes of each lane; lane k passes when every other lane is all zero. Eight
    // bytes at a time when the width divides eight, as 2 and 4 do: byte j of every word then
    // belongs to lane j % width.
    QVarLengthArray<uchar, 4> lanes(width, 0);
    const auto* p = reinterpret_cast<const uchar*>(raw.data());
    qsizetype pos = 0;
    if (8 % width == 0) {
        quint64 folded = 0;
        for (; pos + 8 <= size; pos += 8) {
            quint64 word;
            std::memcpy(&word, p + pos, sizeof word);
            folded |= word;
        }
        uchar folded_bytes[8];
        std::memcpy(folded_bytes, &folded, sizeof folded);
        for (int j = 0; j < 8; ++j) {
            lanes[j % width] |= folded_bytes[j];
        }
    }
    for (; pos < size; pos += width) {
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
            Utf8Repair repair = decode_utf8_lenient(raw.sliced(3));
            if (!is_plausible_damaged_utf8(repair, raw.size() - 3)) {
                return std::nullopt;
            }
            return damaged_utf8(std::move(repair), 3, true);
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

    // UTF-8 whose only fault is a character cut by the end of the file: what `head -c` or an
    // interrupted copy leaves. Its even-length prefix may pass for wide text, but wide text that
    // happens to read as whole UTF-8 characters up to its last few bytes is far less likely.
    if (!fallback) {
        std::optional<Utf8Repair> cut = decode_cut_utf8(raw);
        if (cut && is_plausible_damaged_utf8(*cut, raw.size())) {
            return damaged_utf8(std::move(*cut), 0, false);
        }
    }

    // The wide readings. A lane pattern only ever overrides a UTF-8 reading that holds U+0000;
    // when UTF-8 failed outright, the first NUL-free believable wide reading wins as it is.
    struct Wide {
        int width;
        QString name;
        std::optional<QString> (*decode)(QByteArrayView, ByteOrder);
    };
    const Wide wides[] = {
        {2, QStringLiteral("utf-16"), &decode_utf16_strict},
        {4, QStringLiteral("utf-32"), &decode_utf32_strict},
    };
    const bool utf8_failed = !fallback;
    for (const Wide& wide : wides) {
        if (raw.size() % wide.width != 0) {
            continue;
        }
        const int lane = wide_ascii_nul_lane(raw, wide.width);
        if (lane < 0 && !utf8_failed) {
            continue;
        }
        ByteOrder order = ByteOrder::LittleEndian;
        if (lane >= 0) {
            // Non-zero bytes only in the last lane of every unit: ASCII-range text in big-endian
            // order. Read little-endian it would become unrelated characters (or fail for UTF-32).
            if (lane == wide.width - 1) {
                order = ByteOrder::BigEndian;
            }
        } else {
            order = likely_byte_order(raw, wide.width);
        }
        auto text = wide.decode(raw, order);
        if (!text) {
            continue;
        }
        if (lane < 0
            && (!is_believable_wide_text(*text) || (wide.width == 2 && is_mostly_paired_ascii(raw)))) {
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
    if (fallback) {
        return fallback;
    }
    Utf8Repair repair = decode_utf8_lenient(raw);
    if (!is_plausible_damaged_utf8(repair, raw.size())) {
        return std::nullopt;
    }
    return damaged_utf8(std::move(repair), 0, false);
}

NewlineCounts count_newlines(QStringView text)
{
    NewlineCounts counts;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (; p != end; ++p) {
        if (*p == u'\n') {
            ++counts.lf;
        } else if (*p == u'\r') {
            if (p + 1 != end && p[1] == u'\n') {
                ++counts.crlf;
                ++p;
            } else {
                ++counts.cr;
            }
        }
    }
    return counts;
}

QString newline_style(const NewlineCounts& counts)
{
    if (counts.crlf == 0 && counts.cr == 0 && counts.lf == 0) {
        return QString();
    }
    if (counts.crlf >= counts.lf && counts.crlf >= counts.cr) {
        return QStringLiteral("CRLF");
    }
    if (counts.lf >= counts.cr) {
        return QStringLiteral("LF");
    }
    return QStringLiteral("CR");
}

QString detect_newline_style(QStringView text)
{
    return newline_style(count_newlines(text));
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
