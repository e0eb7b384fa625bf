// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/decoding.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

#include <algorithm>
#include <initializer_list>

using namespace kavrel;

namespace {

// Builds bytes from int values so tables can list bytes above 0x7F without a char cast at each
// entry.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(char(v));
    }
    return out;
}

// Unlike QString::fromUcs4, keeps a leading U+FEFF.
template <typename CodePoints>
QString from_code_points(const CodePoints& cps)
{
    QString out;
    // A code point above U+FFFF becomes a surrogate pair: U+1F600 gives D83D then DE00.
    for (char32_t cp : cps) {
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp))).append(QChar(QChar::lowSurrogate(cp)));
        } else {
            // Values up to U+FFFF go in as one unit, U+FEFF included; a surrogate value passed in
            // goes in unpaired.
            out.append(QChar(char16_t(cp)));
        }
    }
    return out;
}

// A plain overload so a braced list such as {0x1F600} becomes char32_t values; a template
// parameter cannot be deduced from a braced list.
QString from_code_points(std::initializer_list<char32_t> cps)
{
    return from_code_points<std::initializer_list<char32_t>>(cps);
}

QByteArray fixture(const char* name)
{
    // The fixtures folder is a build-time string literal, joined to "/" by literal concatenation.
    QFile file(QStringLiteral(KAVREL_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing fixture aborts the whole run rather than failing one row.
        qFatal("missing fixture %s", name);
    }
    return file.readAll();
}

// Reference encoders for the round trips; they write exactly what the text holds.
QByteArray encode_utf16(QStringView text, ByteOrder order)
{
    QByteArray out;
    // Writes each UTF-16 unit as it stands, surrogates included and with no mark: 'h' gives 68 00
    // little-endian and 00 68 big-endian.
    for (QChar c : text) {
        const auto u = c.unicode();
        const char hi = char(u >> 8);
        const char lo = char(u & 0xFF);
        if (order == ByteOrder::LittleEndian) {
            out.append(lo).append(hi);
        } else {
            out.append(hi).append(lo);
        }
    }
    return out;
}

QByteArray encode_utf32(QStringView text, ByteOrder order)
{
    QByteArray out;
    for (char32_t cp : text.toUcs4()) {
        // Each code point is laid out big-endian in b; the little-endian branch writes the same
        // four bytes reversed.
        const char b[4] = {char(cp >> 24), char(cp >> 16), char(cp >> 8), char(cp)};
        if (order == ByteOrder::BigEndian) {
            out.append(b, 4);
        } else {
            out.append(b[3]).append(b[2]).append(b[1]).append(b[0]);
        }
    }
    return out;
}

// Whether `decoded` reproduces `raw` exactly under the decoder it names: a strict decoder must
// never accept bytes that its own encoding would not write back.
bool reencodes_to(const DecodedText& decoded, const QByteArray& raw)
{
    // Text that is not valid UTF-16 cannot come from an exact decoding, so it fails before any
    // encoder runs.
    if (!QStringView(decoded.text).isValidUtf16()) {
        return false;
    }
    const QString& text = decoded.text;
    if (decoded.encoding == u"utf-8") {
        // Plain utf-8 must have no mark and re-encode to the bytes exactly.
        return !decoded.had_bom && text.toUtf8() == raw;
    }
    if (decoded.encoding == u"utf-8-sig") {
        // utf-8-sig must have the mark, and the bytes must be the three mark bytes followed by the
        // re-encoded text.
        return decoded.had_bom && QByteArray("\xEF\xBB\xBF") + text.toUtf8() == raw;
    }
    const bool wide16 = decoded.encoding == u"utf-16";
    // Any other encoding name is unknown to this check and counts as a failure.
    if (!wide16 && decoded.encoding != u"utf-32") {
        return false;
    }
    // The encoder is chosen once by width so the order checks below can call it for either byte
    // order.
    const auto encode = [&](ByteOrder order) {
        return wide16 ? encode_utf16(text, order) : encode_utf32(text, order);
    };
    // With a mark, the bytes must be that order's mark followed by the text in the same order;
    // either order is accepted.
    if (decoded.had_bom) {
        const QByteArray le_mark = wide16 ? bytes({0xFF, 0xFE}) : bytes({0xFF, 0xFE, 0, 0});
        const QByteArray be_mark = wide16 ? bytes({0xFE, 0xFF}) : bytes({0, 0, 0xFE, 0xFF});
        return le_mark + encode(ByteOrder::LittleEndian) == raw
            || be_mark + encode(ByteOrder::BigEndian) == raw;
    }
    // Unmarked wide text matches if either byte order reproduces the bytes.
    return encode(ByteOrder::LittleEndian) == raw || encode(ByteOrder::BigEndian) == raw;
}

// A reference for the lenient decoder, written from the table of well-formed UTF-8 byte
// sequences rather than from the decoder's own dispatch: at each position, the longest run of
// bytes that begins some well-formed sequence. A whole sequence is a character; a shorter run,
// or a byte that begins none, is one U+FFFD.
Utf8Repair reference_lenient(const QByteArray& raw)
{
    // lead_low..lead_high is the range of first bytes of a form, length its total byte count, and
    // second_low..second_high the range allowed for the second byte; any later byte must lie in
    // 80..BF.
    struct Form {
        int lead_low, lead_high, length, second_low, second_high;
    };
    // One row per lead range of the well-formed UTF-8 table; the one-byte row is ASCII, which has
    // no second byte to check.
    static constexpr Form forms[] = {
        {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
        {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
        {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    Utf8Repair repair;
    qsizetype i = 0;
    while (i < raw.size()) {
        const int lead = uchar(raw[i]);
        // A byte in no lead range, such as a lone continuation byte, leaves form at end() and
        // becomes one U+FFFD of length 1.
        const Form* form = std::find_if(std::begin(forms), std::end(forms), [lead](const Form& f) {
            return lead >= f.lead_low && lead <= f.lead_high;
        });
        qsizetype run = 1;
        if (form != std::end(forms)) {
            // The run grows while the next byte fits, the second byte against the form's own range
            // and later ones against 80..BF; the end of input also stops it.
            while (run < form->length && i + run < raw.size()) {
                const int b = uchar(raw[i + run]);
                const bool fits = run == 1 ? b >= form->second_low && b <= form->second_high : b >= 0x80 && b <= 0xBF;
                if (!fits) {
                    break;
                }
                ++run;
            }
            // Only a run of the full length is a character; fromUtf8 on exactly those bytes gives
            // its text.
            if (run == form->length) {
                repair.text += QString::fromUtf8(raw.mid(i, run));
                i += run;
                continue;
            }
        }
        // Recorded before the U+FFFD is appended, so text_position is the index the U+FFFD takes,
        // counted in UTF-16 units.
        repair.replacements.push_back({i, run, repair.text.size()});
        repair.text += QChar(0xFFFD);
        // Only a run that begins a sequence and reaches the last byte sets this, and nothing
        // follows it, so the final value tells whether input ends in an unfinished character; a
        // lone BF at the end leaves it false.
        repair.cut_at_end = form != std::end(forms) && i + run == raw.size();
        // Damage consumes just its run, so the next step starts at the byte that broke it, which
        // may begin a whole character: in E0 AE E0 AE 95 the second E0 starts a letter.
        i += run;
    }
    return repair;
}

bool same_replacements(const Utf8Repair& a, const Utf8Repair& b)
{
    // Passing both ranges to std::equal also fails when the counts differ.
    return std::equal(a.replacements.begin(), a.replacements.end(), b.replacements.begin(), b.replacements.end(),
                      [](const Replacement& x, const Replacement& y) {
                          return x.byte_offset == y.byte_offset && x.byte_length == y.byte_length
                              && x.text_position == y.text_position;
                      });
}

// Where each U+FFFD stood is enough to put the damaged bytes back: the text between the
// replacements re-encodes to the bytes between them.
QByteArray splice_back(const Utf8Repair& repair, const QByteArray& raw)
{
    QByteArray out;
    qsizetype text_at = 0;
    for (const Replacement& r : repair.replacements) {
        // Between replacements the text re-encodes to the good bytes, and each damaged run is
        // copied from raw at its recorded offset.
        out += QStringView(repair.text).sliced(text_at, r.text_position - text_at).toUtf8();
        out += raw.mid(r.byte_offset, r.byte_length);
        // Skips the single U+FFFD unit a replacement stands for: for a E0 AE the replacement {1,
        // 2, 1} gives "a" plus raw bytes 1 and 2, then an empty tail.
        text_at = r.text_position + 1;
    }
    return out + QStringView(repair.text).sliced(text_at).toUtf8();
}

// Empty when `decoded` is a faithful reading of `raw`, else what is wrong: an exact decoder must
// re-encode to the bytes, a damaged UTF-8 reading must be the reference's and report its damage
// where the editor will show it (line and column of the text with unified newlines).
QString fault_in(const DecodedText& decoded, const QByteArray& raw)
{
    // An undamaged reading is judged by re-encoding alone.
    if (!decoded.damage) {
        return reencodes_to(decoded, raw) ? QString() : QStringLiteral("does not re-encode");
    }
    const bool marked = decoded.encoding == u"utf-8-sig";
    // Damage may be reported only for UTF-8, with or without its mark.
    if (!marked && decoded.encoding != u"utf-8") {
        return QStringLiteral("damage reported for ") + decoded.encoding;
    }
    // had_bom must be true exactly for utf-8-sig.
    if (decoded.had_bom != marked) {
        return QStringLiteral("mark and encoding disagree");
    }
    // The reference reads the bytes that follow the three mark bytes when there is a mark.
    const Utf8Repair expected = reference_lenient(raw.sliced(marked ? 3 : 0));
    // The text must be the reference's lenient reading, and a damage report where the reference
    // finds no damaged run is itself a fault.
    if (decoded.text != expected.text || expected.replacements.empty()) {
        return QStringLiteral("text is not the lenient reading");
    }
    const DamageReport& damage = *decoded.damage;
    qsizetype unreadable = 0;
    for (const Replacement& r : expected.replacements) {
        unreadable += r.byte_length;
    }
    const Replacement& first = expected.replacements.front();
    QString before = decoded.text.left(first.text_position);
    unify_newlines(before);
    const QStringList lines = before.split(u'\n');
    const auto describe = [](qsizetype sequences, qsizetype bytes, qsizetype offset, qsizetype line,
                             qsizetype column) {
        return QStringLiteral("%1 sequences, %2 bytes, first at %3 (%4:%5)")
            .arg(sequences).arg(bytes).arg(offset).arg(line).arg(column);
    };
    const QString report = describe(damage.sequences, damage.bytes, damage.first_offset, damage.first_line,
                                    damage.first_column);
    // Expected: one sequence per replacement, bytes summed over their lengths, the offset moved by
    // 3 past a mark, the line as the count of lines and the column as the last line's length plus
    // one.
    const QString wanted = describe(qsizetype(expected.replacements.size()), unreadable,
                                    first.byte_offset + (marked ? 3 : 0), lines.size(), lines.last().size() + 1);
    // Both sides are formatted alike, so a mismatch message shows all five values of each at once.
    return report == wanted ? QString() : QStringLiteral("report %1, wanted %2").arg(report, wanted);
}

const QString tamil_lines = QStringLiteral("வணக்கம், உலகம்!\nதமிழ் ஒரு செம்மொழி.\n");
// The emoji takes four UTF-8 bytes and a surrogate pair in UTF-16, so this line covers both widths
// of character.
const QString mixed_line = QStringLiteral("Kavrel: தமிழ் and English ") + from_code_points({0x1F600})
    + QStringLiteral("\n");
// Chinese text is almost all three-byte UTF-8 and single units in UTF-16.
const QString chinese_prose = QStringLiteral(
    "春天来了，山上的花都开了。小河里的水慢慢地流着，孩子们在河边玩耍。老师说，读书是一件很快乐的事情，"
    "我们每天都应该读一点书。2024年，我们在北京参加了会议。\n图书馆里很安静，只有翻书的声音。");
// Pure ASCII English, whose UTF-16 form has a zero in every second byte.
const QString english_prose = QStringLiteral(
    "The quick brown fox jumps over the lazy dog, and then it rests by the river.\n"
    "Nobody knew where the old road went; the map said nothing about it.\n");
// Tamil prose of three-byte letters; with_stray positions into it count in those bytes.
const QString tamil_prose = QStringLiteral("தமிழ் ஒரு செம்மொழி. வணக்கம், உலகம்! நாங்கள் நாளை ஊருக்குப் போகிறோம்.\n");
// A fixed binary header given as hex, used as input that must be refused.
const QByteArray png_header = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000100000001008060000001ff3ff61");

// The UTF-8 bytes of `text` with `stray` put in at byte `at`.
QByteArray with_stray(const QString& text, qsizetype at, char stray = char(0xE9))
{
    // `at` counts bytes, not characters: in ASCII text they coincide, while in Tamil prose byte 15
    // falls after the fifth letter and byte 1 inside the first.
    QByteArray raw = text.toUtf8();
    raw.insert(at, stray);
    return raw;
}

} // namespace

// The slots are declared here and defined below in groups: whole-file recognition, damaged UTF-8
// against wide text, each strict decoder, newlines, format descriptions and randomized round
// trips.
class TestDecoding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodes_file_bytes_data();
    void decodes_file_bytes();
    void decides_damaged_and_unmarked_files_data();
    void decides_damaged_and_unmarked_files();
    void cut_tamil_reads_as_utf8_with_its_damage_reported();
    void reports_where_the_damage_is_data();
    void reports_where_the_damage_is();
    void tells_damaged_utf8_from_wide_text();
    void lenient_utf8_replaces_maximal_subparts_data();
    void lenient_utf8_replaces_maximal_subparts();
    void lenient_utf8_matches_reference_on_random_bytes();
    void damaged_utf8_plausibility_data();
    void damaged_utf8_plausibility();
    void wide_text_believability_data();
    void wide_text_believability();
    void utf8_accepts_valid_sequences_data();
    void utf8_accepts_valid_sequences();
    void utf8_refuses_malformed_sequences_data();
    void utf8_refuses_malformed_sequences();
    void utf16_decodes_strictly_data();
    void utf16_decodes_strictly();
    void utf32_decodes_strictly_data();
    void utf32_decodes_strictly();
    void lane_test_data();
    void lane_test();
    void detects_and_unifies_newlines_data();
    void detects_and_unifies_newlines();
    void unify_leaves_text_without_cr_shared();
    void describes_format_and_conversions_data();
    void describes_format_and_conversions();
    void native_newline_matches_platform();
    void robustness_random_bytes_round_trip();
    void nominal_random_text_round_trips();
};

// ---- whole-file recognition -------------------------------------------------------------

void TestDecoding::decodes_file_bytes_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("had_bom");
    QTest::addColumn<QString>("text");

    const QString none;
    // Refused rows expect no result, so their other columns hold empty values that are never read.
    const auto refused = [&](const char* name, const QByteArray& raw) {
        QTest::newRow(name) << raw << false << none << false << none;
    };
    const auto opens = [&](const char* name, const QByteArray& raw, const char* enc, bool bom,
                           const QString& text) {
        QTest::newRow(name) << raw << true << QString::fromLatin1(enc) << bom << text;
    };

    // An empty file reads as unmarked UTF-8 with empty text.
    opens("empty file", QByteArray(), "utf-8", false, QString());
    // The mark alone decodes to empty text, reported as utf-8-sig with a mark.
    opens("only the utf-8 mark", bytes({0xEF, 0xBB, 0xBF}), "utf-8-sig", true, QString());
    opens("utf-8 mark and tamil (fixture)", fixture("utf8-bom.txt"), "utf-8-sig", true, tamil_lines);
    // After the mark only a UTF-8 reading is tried, and its two unreadable bytes are more than a
    // quarter of the bytes, so the file is refused.
    refused("utf-8 mark then malformed", bytes({0xEF, 0xBB, 0xBF, 0xC0, 0xAF, 0x41}));
    opens("plain ascii", QByteArray("hello\n"), "utf-8", false, QStringLiteral("hello\n"));
    opens("tamil and emoji in utf-8", mixed_line.toUtf8(), "utf-8", false, mixed_line);
    opens("four-byte emoji alone", bytes({0xF0, 0x9F, 0x98, 0x80}), "utf-8", false,
          from_code_points({0x1F600}));
    opens("crlf text keeps its CRs", fixture("utf8-crlf.txt"), "utf-8", false,
          QStringLiteral("first\r\nsecond\r\nthird\n"));
    opens("utf-8 with one U+0000 (fixture)", fixture("utf8-nul.txt"), "utf-8", false,
          QStringLiteral("ab") + QChar(0) + QStringLiteral("cd\n"));

    // Unmarked wide text: UTF-8 decodes it with U+0000, the lane pattern hands it to the wide reading.
    opens("hi in utf-16le without mark", bytes({'h', 0, 'i', 0}), "utf-16", false, QStringLiteral("hi"));
    // A single UTF-16 unit is too short for the lane test, so the UTF-8 reading with U+0000 stays.
    opens("one ascii char in utf-16le without mark", bytes({'A', 0}), "utf-8", false,
          QStringLiteral("A") + QChar(0));
    opens("ascii in utf-32le without mark (fixture)", fixture("utf32le-nobom.txt"), "utf-32", false,
          QStringLiteral("Plain ASCII in UTF-32.\n"));
    opens("tamil in utf-16le without mark (fixture)", fixture("utf16le-nobom.txt"), "utf-16", false,
          tamil_lines);
    // Big-endian ASCII without a mark has its non-zero bytes in the last lane and reads big-endian.
    opens("hi in utf-16be without mark", bytes({0, 'h', 0, 'i'}), "utf-16", false, QStringLiteral("hi"));
    // Non-zero bytes in lane 3 of each four-byte unit point to big-endian UTF-32.
    opens("ascii in utf-32be without mark", bytes({0, 0, 0, 'H', 0, 0, 0, 'i'}), "utf-32", false,
          QStringLiteral("Hi"));
    // All zeros: every reading holds U+0000, so the UTF-8 one is kept.
    opens("four zero bytes", QByteArray(4, '\0'), "utf-8", false, QString(4, QChar(0)));
    // Neither lane pattern nor UTF-32 length: the UTF-8 reading with U+0000 stays.
    opens("utf-8 nul with mixed lanes", bytes({'a', 'b', 0, 'c'}), "utf-8", false,
          QStringLiteral("ab") + QChar(0) + QStringLiteral("c"));

    // Byte-order marks decide the decoder outright.
    opens("utf-16le with mark (fixture)", fixture("utf16le-bom.txt"), "utf-16", true, mixed_line);
    opens("utf-16be with mark (fixture)", fixture("utf16be-bom.txt"), "utf-16", true, mixed_line);
    opens("utf-32le with mark (fixture)", fixture("utf32le-bom.txt"), "utf-32", true, mixed_line);
    opens("utf-32be with mark (fixture)", fixture("utf32be-bom.txt"), "utf-32", true, mixed_line);
    // The third byte is not zero, so FF FE is the UTF-16 mark here, and the 0 0 that follows is a
    // U+0000 kept in the text.
    opens("utf-16 mark with a U+0000 keeps it", bytes({0xFF, 0xFE, 'A', 0, 0, 0}), "utf-16", true,
          QStringLiteral("A") + QChar(0));
    // With FF FE 00 00 the longer UTF-32 mark wins, leaving an empty text.
    opens("FF FE 00 00 is the utf-32 mark", bytes({0xFF, 0xFE, 0, 0}), "utf-32", true, QString());
    // With a mark, a failed decode refuses the file instead of trying other readings.
    refused("utf-16 mark with odd byte count (fixture)", fixture("utf16-bom-odd.txt"));
    refused("utf-16be mark with odd byte count", bytes({0xFE, 0xFF, 0, 'A', 0}));
    refused("utf-32 mark with a stray byte", bytes({0xFF, 0xFE, 0, 0, 'A'}));
    // Surrogate errors after a mark refuse the file in either order and at the very end of the
    // data.
    refused("utf-16le mark, unpaired high surrogate", bytes({0xFF, 0xFE, 0x00, 0xD8, 'A', 0}));
    refused("utf-16be mark, lone low surrogate", bytes({0xFE, 0xFF, 0xDC, 0x00, 0, 'A'}));
    refused("utf-16le mark, high surrogate at the end", bytes({0xFF, 0xFE, 'A', 0, 0x3D, 0xD8}));
    refused("utf-32le mark, above U+10FFFF", bytes({0xFF, 0xFE, 0, 0, 0x00, 0x00, 0x11, 0x00}));
    refused("utf-32be mark, surrogate value", bytes({0, 0, 0xFE, 0xFF, 0x00, 0x00, 0xD8, 0x00}));

    // Malformed UTF-8 is refused as UTF-8; bytes that are also no valid wide text are refused.
    refused("not unicode (fixture)", fixture("not-unicode.bin"));
    // Three unreadable bytes out of three are far over a quarter, and three bytes hold no whole
    // UTF-16 or UTF-32 unit.
    refused("encoded surrogate, three bytes", bytes({0xED, 0xA0, 0x80}));
    // A character cut by the end is UTF-8 with one U+FFFD (its damage is checked below).
    opens("truncated tamil at the end", bytes({'a', 0xE0, 0xAE}), "utf-8", false, QStringLiteral("a\uFFFD"));
    // As UTF-8, D8 starts a two-byte form that the following 'A' cuts short; the row expects the
    // file refused all the same.
    refused("unmarked unpaired surrogate", bytes({0x00, 0xD8, 'A', 0x00}));
    // ... but an even number of malformed UTF-8 bytes can still be valid UTF-16.
    opens("overlong nul reads as utf-16", bytes({0xC0, 0x80}), "utf-16", false,
          from_code_points({0x80C0}));
}

void TestDecoding::decodes_file_bytes()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, opens);
    QFETCH(QString, encoding);
    QFETCH(bool, had_bom);
    QFETCH(QString, text);

    const std::optional<DecodedText> decoded = decode_text_bytes(raw);
    QCOMPARE(decoded.has_value(), opens);
    if (!decoded) {
        return;
    }
    QCOMPARE(decoded->encoding, encoding);
    QCOMPARE(decoded->had_bom, had_bom);
    QCOMPARE(decoded->text, text);
    // Every accepted row must also be a faithful reading: an exact re-encoding, or damaged UTF-8
    // equal to the reference with a matching report.
    const QString fault = fault_in(*decoded, raw);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// ---- damaged UTF-8 against unmarked wide text ------------------------------------------------

void TestDecoding::decides_damaged_and_unmarked_files_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("encoding"); // empty: refused
    QTest::addColumn<int>("replaced");     // U+FFFD put in for damaged sequences
    QTest::addColumn<QString>("text");     // null: left to the consistency check

    const auto row = [](const char* name, const QByteArray& raw, const char* encoding, int replaced,
                        const QString& text = QString()) {
        QTest::newRow(name) << raw << QString::fromLatin1(encoding) << replaced << text;
    };
    const QString fffd(1, QChar(0xFFFD));
    const QByteArray cut = fixture("utf8-cut-tamil.txt");
    const QByteArray tamil_name = QStringLiteral("தமிழ் நாடு hello").toUtf8();

    // Cut inside a character: even lengths used to pass for UTF-16, odd ones were refused.
    row("tamil cut inside a character, even length (fixture)", cut, "utf-8", 1, QStringLiteral("தமிழ் ந") + fffd);
    row("tamil cut inside a character, odd length", tamil_name.left(21), "utf-8", 1,
        QStringLiteral("தமிழ் ந") + fffd);
    row("tamil cut after a lead byte", tamil_name.left(17), "utf-8", 1, QStringLiteral("தமிழ் ") + fffd);
    row("utf-8 mark, then tamil cut", bytes({0xEF, 0xBB, 0xBF}) + cut, "utf-8-sig", 1,
        QStringLiteral("தமிழ் ந") + fffd);

    // One stray byte, as a Latin-1 «é» typed into a UTF-8 file leaves.
    const QString english_odd = english_prose + QStringLiteral("!");
    // english_prose has an odd length, so english_odd is even, and one stray byte gives each row
    // the length its name states.
    QVERIFY(english_prose.size() % 2 == 1);
    // In ASCII text byte position 10 is also character position 10.
    row("stray E9 in english, even length", with_stray(english_prose, 10), "utf-8", 1,
        english_prose.left(10) + fffd + english_prose.mid(10));
    row("stray E9 in english, odd length", with_stray(english_odd, 10), "utf-8", 1,
        english_odd.left(10) + fffd + english_odd.mid(10));
    // Read as UTF-16 these pairs are all Han; only their being ASCII bytes gives them away.
    row("stray E9 in base64, even length", QByteArray("S2F2cmVsIG9wZW5zIGRhbWFnZWQgdGV4dA==\xE9!"), "utf-8", 1,
        QStringLiteral("S2F2cmVsIG9wZW5zIGRhbWFnZWQgdGV4dA==\uFFFD!"));
    // Byte 15 follows the fifth three-byte Tamil letter, so the U+FFFD stands at text position 5.
    row("stray E9 between tamil characters", with_stray(tamil_prose, 15), "utf-8", 1,
        tamil_prose.left(5) + fffd + tamil_prose.mid(5));
    // E9 after a lead byte cuts that character short and starts a three-byte one of its own
    // with the two continuation bytes left over: U+9BA4.
    row("stray E9 inside a tamil character", with_stray(tamil_prose, 1), "utf-8", 1,
        fffd + QChar(0x9BA4) + tamil_prose.mid(1));
    // 0x80 at byte 3 follows the first letter and begins nothing, so it is one U+FFFD at text
    // position 1.
    row("stray continuation byte after a tamil character", with_stray(tamil_prose, 3, char(0x80)), "utf-8", 1,
        tamil_prose.left(1) + fffd + tamil_prose.mid(1));

    // Forms that strict UTF-8 refuses, inside otherwise good text: one U+FFFD per maximal subpart.
    row("encoded surrogate in english", english_prose.toUtf8().insert(20, "\xED\xA0\x80"), "utf-8", 3,
        english_prose.left(20) + QString(3, QChar(0xFFFD)) + english_prose.mid(20));
    // C0 begins no well-formed sequence and AF is a lone continuation: two U+FFFD.
    row("overlong slash in english", english_prose.toUtf8().insert(20, "\xC0\xAF"), "utf-8", 2,
        english_prose.left(20) + QString(2, QChar(0xFFFD)) + english_prose.mid(20));
    // No text column: where the insert falls in the Tamil is left to fault_in's comparison with
    // the reference.
    row("encoded surrogate in tamil", tamil_prose.toUtf8().insert(6, "\xED\xA0\x80"), "utf-8", 3);
    // Two encoded surrogates give six separate replacements.
    row("encoded surrogate pair in tamil", tamil_prose.toUtf8().insert(6, "\xED\xA0\xBD\xED\xB8\x80"), "utf-8", 6);

    // Genuine wide text without a mark keeps its reading. (English whose every character has
    // only ASCII-range bytes in UTF-16, curly quotes included, is well-formed UTF-8 with U+0000
    // and read so unless the lane test holds.)
    const QString english_euro = english_prose + QStringLiteral("It costs 5 € or so.\n");
    // Each wide text is written in UTF-16 and UTF-32 in both byte orders, four rows per text, and
    // must read back exactly with no replacements.
    const struct {
        const char* name;
        QString text;
    } wides[] = {{"tamil", tamil_prose}, {"english", english_prose}, {"english with a euro sign", english_euro},
                 {"chinese", chinese_prose}, {"tamil and english", mixed_line}};
    for (const auto& wide : wides) {
        for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
            const char* const end = order == ByteOrder::LittleEndian ? "le" : "be";
            QTest::addRow("%s in utf-16%s without mark", wide.name, end)
                << encode_utf16(wide.text, order) << QStringLiteral("utf-16") << 0 << wide.text;
            QTest::addRow("%s in utf-32%s without mark", wide.name, end)
                << encode_utf32(wide.text, order) << QStringLiteral("utf-32") << 0 << wide.text;
        }
    }

    // Not UTF-8 with a little damage, nor anything else.
    row("latin-1 french", QByteArray("Le caf\xE9 \xE9tait tr\xE8s r\xE9put\xE9, o\xF9 l'\xE9t\xE9 dure.\n"), "", 0);
    // Three damaged places would need 384 bytes under one place per 128; these bytes are about
    // 150.
    row("three stray bytes in 150 bytes", with_stray(english_odd, 10).insert(60, '\xE9').insert(120, '\xE9'), "", 0);
    // The NUL counts against plausible damage, so this one damaged place is not accepted.
    row("damage beside a NUL", QByteArray("abc\0def\xE9ghijklmnop", 17), "", 0);
    // A fixed seed keeps the random row the same on every run.
    QRandomGenerator rng(4096);
    QByteArray random(512, Qt::Uninitialized);
    for (char& c : random) {
        c = char(rng.bounded(256));
    }
    // 512 random bytes from the seeded generator must be refused.
    row("random bytes", random, "", 0);
    row("png header", png_header, "", 0);
}

void TestDecoding::decides_damaged_and_unmarked_files()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, encoding);
    QFETCH(int, replaced);
    QFETCH(QString, text);

    const std::optional<DecodedText> decoded = decode_text_bytes(raw);
    // A refused file compares as an empty encoding, matching the empty column of refused rows.
    QCOMPARE(decoded ? decoded->encoding : QString(), encoding);
    if (!decoded) {
        return;
    }
    // Rows read without damage expect 0 replacements.
    QCOMPARE(decoded->damage ? int(decoded->damage->sequences) : 0, replaced);
    // A null text column skips the exact comparison; fault_in below still checks the text against
    // the reference.
    if (!text.isNull()) {
        QCOMPARE(decoded->text, text);
    }
    const QString fault = fault_in(*decoded, raw);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestDecoding::cut_tamil_reads_as_utf8_with_its_damage_reported()
{
    // printf 'தமிழ் நாடு hello' | head -c 20: nineteen whole bytes, then the lead of «ா».
    const QByteArray raw = fixture("utf8-cut-tamil.txt");
    // The fixture must be exactly the 20-byte cut the comment above describes.
    QCOMPARE(raw, QStringLiteral("தமிழ் நாடு hello").toUtf8().left(20));

    const std::optional<DecodedText> decoded = decode_text_bytes(raw);
    QVERIFY(decoded.has_value());
    QCOMPARE(decoded->encoding, QStringLiteral("utf-8"));
    QVERIFY(!decoded->had_bom);
    QCOMPARE(decoded->text, QStringLiteral("தமிழ் ந\uFFFD"));
    QVERIFY(decoded->damage.has_value());
    QCOMPARE(decoded->damage->sequences, 1);
    QCOMPARE(decoded->damage->bytes, 1);
    // Five three-byte Tamil letters, a space and one more letter make 19 bytes before the cut lead
    // and 7 UTF-16 units, so column 8.
    QCOMPARE(decoded->damage->first_offset, 19);
    QCOMPARE(decoded->damage->first_line, 1);
    QCOMPARE(decoded->damage->first_column, 8);

    // The UTF-16 readings the opener used to take are valid UTF-16, but no believable text.
    for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        // These even-length bytes decode as UTF-16 in both orders, so only the believability test
        // keeps them from passing as wide text.
        const std::optional<QString> wide = decode_utf16_strict(raw, order);
        QVERIFY(wide.has_value());
        QVERIFY(!is_believable_wide_text(*wide));
    }
}

void TestDecoding::reports_where_the_damage_is_data()
{
    QTest::addColumn<QByteArray>("raw");
    // offset counts bytes from the file's start, mark included; line and column count from 1,
    // columns in UTF-16 units.
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("line");
    QTest::addColumn<qsizetype>("column");

    QTest::newRow("first byte") << QByteArray("\x80" "abcd") << qsizetype(0) << qsizetype(1) << qsizetype(1);
    QTest::newRow("after LF") << QByteArray("ab\ncd\x80z") << qsizetype(5) << qsizetype(2) << qsizetype(3);
    QTest::newRow("after CR LF") << QByteArray("ab\r\ncd\x80z") << qsizetype(6) << qsizetype(2) << qsizetype(3);
    QTest::newRow("after a lone CR") << QByteArray("ab\rcd\x80z") << qsizetype(5) << qsizetype(2) << qsizetype(3);
    // The CR is alone because the damaged byte stands between it and the LF.
    QTest::newRow("between CR and LF") << QByteArray("ab\r\x80\ncd") << qsizetype(3) << qsizetype(2) << qsizetype(1);
    QTest::newRow("after blank lines") << QByteArray("\n\r\n\r\n\x80z") << qsizetype(5) << qsizetype(4) << qsizetype(1);
    // Columns count UTF-16 units: the emoji is two, each Tamil letter or sign one.
    QTest::newRow("after an emoji") << QByteArray("\xF0\x9F\x98\x80\x80zz") << qsizetype(4) << qsizetype(1)
                                    << qsizetype(3);
    // Five Tamil letters are 15 bytes and 5 units, so the damage is at byte 15, column 6.
    QTest::newRow("after tamil") << QStringLiteral("தமிழ்").toUtf8() + "\x80z" << qsizetype(15) << qsizetype(1)
                                 << qsizetype(6);
    QTest::newRow("mixed line ends (fixture)") << fixture("utf8-stray-byte.txt") << qsizetype(38) << qsizetype(3)
                                               << qsizetype(13);
    // The three mark bytes count in the offset but not the column: 3 + 2 = 5, column 3.
    QTest::newRow("offset counts the mark") << QByteArray("\xEF\xBB\xBF" "ab\x80z") << qsizetype(5) << qsizetype(1)
                                            << qsizetype(3);
    // Two damaged bytes on different lines; only the first, at byte 1, is reported.
    QByteArray two_places = "a\x80" + QByteArray(300, 'x') + "\n\x80";
    QTest::newRow("the first of two") << two_places << qsizetype(1) << qsizetype(1) << qsizetype(2);
}

void TestDecoding::reports_where_the_damage_is()
{
    QFETCH(QByteArray, raw);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, line);
    QFETCH(qsizetype, column);

    const std::optional<DecodedText> decoded = decode_text_bytes(raw);
    QVERIFY(decoded.has_value());
    QVERIFY(decoded->damage.has_value());
    QCOMPARE(decoded->damage->first_offset, offset);
    QCOMPARE(decoded->damage->first_line, line);
    QCOMPARE(decoded->damage->first_column, column);
    // The editor shows the text with unified line ends: the U+FFFD must be where the report says.
    QString shown = decoded->text;
    // Unified and split as the editor shows it, the text must hold the U+FFFD at the reported line
    // and column.
    unify_newlines(shown);
    const QStringList lines = shown.split(u'\n');
    QVERIFY(line <= lines.size());
    QCOMPARE(lines[line - 1].at(column - 1), QChar(0xFFFD));
    const QString fault = fault_in(*decoded, raw);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestDecoding::tells_damaged_utf8_from_wide_text()
{
    // A small copy of the measurement over the generated benchmark text: slices of real Tamil and
    // English prose, cut inside their last characters or given stray bytes, must read as damaged
    // UTF-8, and the same slices and Chinese in UTF-16 or UTF-32 without a mark as exactly that.
    const QByteArray prose = fixture("mixed-prose-2000.txt");
    // Steps back over continuation bytes (10xxxxxx) to the start of the character holding pos.
    const auto char_start = [&prose](qsizetype pos) {
        while (pos > 0 && (uchar(prose[pos]) & 0xC0u) == 0x80u) {
            --pos;
        }
        return pos;
    };
    // Fixed seed: slices, cuts and strays are the same on every run.
    QRandomGenerator rng(2026);
    // The whole file plus twelve slices of each size, each starting and ending on a character
    // boundary.
    std::vector<QByteArray> slices{prose};
    for (qsizetype size : {24, 100, 1000, 4000}) {
        for (int i = 0; i < 12; ++i) {
            // The start is drawn so start + size stays inside the prose, then moved back to a
            // character start.
            const qsizetype start = char_start(qsizetype(rng.bounded(quint64(prose.size() - size))));
            slices.push_back(prose.mid(start, char_start(start + size) - start));
        }
    }
    // Failure messages carry the length, the first 12 bytes in hex and what the decoder made of
    // them.
    const auto describe = [](const QByteArray& raw, const std::optional<DecodedText>& decoded) {
        return QStringLiteral("%1 bytes %2...: %3")
            .arg(raw.size())
            .arg(QString::fromLatin1(raw.left(12).toHex(' ')),
                 decoded ? decoded->encoding + (decoded->damage ? QStringLiteral(" damaged") : QString())
                         : QStringLiteral("refused"));
    };
    // A slice passes when it reads as unmarked UTF-8 with damage that fault_in confirms; otherwise
    // its description becomes the failure message.
    const auto expect_damaged = [&](const QByteArray& raw) {
        const std::optional<DecodedText> decoded = decode_text_bytes(raw);
        const bool right = decoded && decoded->encoding == u"utf-8" && decoded->damage
            && fault_in(*decoded, raw).isEmpty();
        return right ? QString() : describe(raw, decoded);
    };

    for (const QByteArray& slice : slices) {
        // Every byte of the last three characters.
        qsizetype from = slice.size();
        // Moves from back to the start of the third-last character, or to 0 in a slice with fewer
        // characters.
        for (int k = 0; k < 3 && from > 0; ++k) {
            --from;
            while (from > 0 && (uchar(slice[from]) & 0xC0u) == 0x80u) {
                --from;
            }
        }
        // A length cuts inside a character exactly when the byte at that length is a continuation
        // byte, so only those lengths are tested.
        for (qsizetype length = from + 1; length < slice.size(); ++length) {
            if ((uchar(slice[length]) & 0xC0u) == 0x80u) {
                const QString wrong = expect_damaged(slice.left(length));
                QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("cut: ") + wrong));
            }
        }
        // At most one damaged place per 128 bytes, so the strays only go into the larger slices.
        for (int strays : {1, 2, 5}) {
            // Plausible damage allows one place per 128 bytes, so a slice needs 128 bytes per
            // stray.
            if (slice.size() < 128 * strays) {
                continue;
            }
            QByteArray damaged = slice;
            for (int n = 0; n < strays; ++n) {
                // Each stray is a byte of 0x80 or above at a random position, the end included.
                damaged.insert(qsizetype(rng.bounded(quint64(damaged.size() + 1))), char(0x80 + rng.bounded(0x80)));
            }
            // A stray can join its neighbours into valid UTF-8, leaving no damage to find.
            if (decode_utf8_strict(damaged)) {
                continue; // the strays happened to make whole characters
            }
            const QString wrong = expect_damaged(damaged);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 strays: ").arg(strays) + wrong));
        }
    }

    // Chinese, Tamil, English with a euro sign and every slice as text must read back from
    // unmarked UTF-16 and UTF-32 in both orders.
    std::vector<QString> texts{chinese_prose, tamil_prose, english_prose + QStringLiteral("5 €")};
    for (const QByteArray& slice : slices) {
        texts.push_back(QString::fromUtf8(slice));
    }
    for (const QString& text : texts) {
        for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
            for (const bool wide32 : {false, true}) {
                const QByteArray raw = wide32 ? encode_utf32(text, order) : encode_utf16(text, order);
                const std::optional<DecodedText> decoded = decode_text_bytes(raw);
                // The encoding must match the width used and the text come back unchanged.
                const bool right = decoded && decoded->encoding == (wide32 ? u"utf-32" : u"utf-16")
                    && decoded->text == text;
                QVERIFY2(right, qPrintable(describe(raw, decoded)));
            }
        }
    }

    // Twenty random buffers of each size must all be refused, as neither damaged UTF-8 nor
    // believable wide text.
    for (qsizetype size : {64, 500, 4096}) {
        for (int i = 0; i < 20; ++i) {
            QByteArray raw(size, Qt::Uninitialized);
            for (char& c : raw) {
                c = char(rng.bounded(256));
            }
            const std::optional<DecodedText> decoded = decode_text_bytes(raw);
            QVERIFY2(!decoded, qPrintable(describe(raw, decoded)));
        }
    }
}

void TestDecoding::lenient_utf8_replaces_maximal_subparts_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("replacements"); // offset, length and text position of each
    QTest::addColumn<bool>("cut_at_end");

    const QString r(1, QChar(0xFFFD));
    // Clean text records no replacement and no cut.
    QTest::newRow("clean text") << mixed_line.toUtf8() << mixed_line << QList<int>{} << false;
    // EF BF BD is the well-formed sequence for U+FFFD itself, so no replacement is recorded.
    QTest::newRow("a literal U+FFFD is no damage") << bytes({0xEF, 0xBF, 0xBD}) << r << QList<int>{} << false;
    // The example of the Unicode standard's chapter on conversion: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
    QTest::newRow("the standard's example")
        << bytes({0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64})
        << "a" + r + r + r + "b" + r + "c" + r + r + "d"
        << QList<int>{1, 3, 1, 4, 2, 2, 6, 1, 3, 8, 1, 5, 10, 1, 7, 11, 1, 8} << false;
    // After ED only 80..9F may follow, so A0 breaks the run at one byte and A0 and 80 each begin
    // nothing: replacements at 0, 1 and 2.
    QTest::newRow("encoded surrogate") << bytes({0xED, 0xA0, 0x80}) << r + r + r
                                       << QList<int>{0, 1, 0, 1, 1, 1, 2, 1, 2} << false;
    // C0 begins no sequence and AF is a lone continuation: two replacements of one byte.
    QTest::newRow("overlong slash") << bytes({0xC0, 0xAF}) << r + r << QList<int>{0, 1, 0, 1, 1, 1} << false;
    // E0 needs A0..BF next, so 80 breaks it at once.
    QTest::newRow("overlong three-byte") << bytes({0xE0, 0x80, 0xAF}) << r + r + r
                                         << QList<int>{0, 1, 0, 1, 1, 1, 2, 1, 2} << false;
    // F4 allows only 80..8F next, so 90 breaks it and the bytes after are lone continuations.
    QTest::newRow("beyond U+10FFFF") << bytes({0xF4, 0x90, 0x80, 0x80}) << r + r + r + r
                                     << QList<int>{0, 1, 0, 1, 1, 1, 2, 1, 2, 3, 1, 3} << false;
    // F5 and FF begin no well-formed sequence.
    QTest::newRow("F5 and FF") << bytes({0xF5, 0xFF}) << r + r << QList<int>{0, 1, 0, 1, 1, 1} << false;
    // E0 AE is a valid start that the space ends: one replacement over both bytes, and the space
    // is kept.
    QTest::newRow("tamil lead and space") << bytes({0xE0, 0xAE, ' '}) << r + " " << QList<int>{0, 2, 0} << false;
    QTest::newRow("four-byte lead and ascii") << bytes({0xF0, 0x9F, 0x98, 'A'}) << r + "A" << QList<int>{0, 3, 0}
                                              << false;
    // The unfinished run reaches the end, so cut_at_end is true.
    QTest::newRow("tamil cut at the end") << bytes({'a', 0xE0, 0xAE}) << "a" + r << QList<int>{1, 2, 1} << true;
    QTest::newRow("emoji cut at the end") << bytes({0xF0, 0x9F, 0x98}) << r << QList<int>{0, 3, 0} << true;
    // A lone lead at the end also counts as a cut.
    QTest::newRow("lead alone at the end") << bytes({'a', 0xE9}) << "a" + r << QList<int>{1, 1, 1} << true;
    // BF begins no sequence, so even at the end it is no cut.
    QTest::newRow("stray byte at the end is no cut") << bytes({'a', 0xBF}) << "a" + r << QList<int>{1, 1, 1} << false;
    // The second E0 breaks the first run after two bytes and then starts the whole letter.
    QTest::newRow("damage cut short by another") << bytes({0xE0, 0xAE, 0xE0, 0xAE, 0x95})
                                                 << r + QStringLiteral("க") << QList<int>{0, 2, 0} << false;
    // Positions count UTF-16 units: after an emoji the U+FFFD is at 2.
    QTest::newRow("after an emoji") << bytes({0xF0, 0x9F, 0x98, 0x80, 0xFF, 'a'})
                                    << from_code_points({0x1F600}) + r + "a" << QList<int>{4, 1, 2} << false;
    // E9 breaks E0 at once, then E9 AE A4 is a whole three-byte character.
    QTest::newRow("stray lead inside tamil") << bytes({0xE0, 0xE9, 0xAE, 0xA4}) << r + QChar(0x9BA4)
                                             << QList<int>{0, 1, 0} << false;
}

void TestDecoding::lenient_utf8_replaces_maximal_subparts()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    QFETCH(QList<int>, replacements);
    QFETCH(bool, cut_at_end);

    const Utf8Repair repair = decode_utf8_lenient(raw);
    QCOMPARE(repair.text, text);
    QList<int> found;
    for (const Replacement& r : repair.replacements) {
        // Flattened into triples of offset, length and position to compare with the table rows.
        found << int(r.byte_offset) << int(r.byte_length) << int(r.text_position);
    }
    QCOMPARE(found, replacements);
    QCOMPARE(repair.cut_at_end, cut_at_end);
    // Splicing the raw bytes back at the recorded places must rebuild the input exactly.
    QCOMPARE(splice_back(repair, raw), raw);
}

void TestDecoding::lenient_utf8_matches_reference_on_random_bytes()
{
    // Fixed seed; 20000 inputs of up to 39 bytes mixing ASCII, continuation bytes, lead bytes,
    // whole characters and any byte.
    QRandomGenerator rng(3629);
    for (int round = 0; round < 20000; ++round) {
        QByteArray raw;
        const int length = int(rng.bounded(40));
        for (int i = 0; i < length; ++i) {
            switch (rng.bounded(5)) {
            case 0: raw.append(char(rng.bounded(0x80))); break;
            case 1: raw.append(char(0x80 + rng.bounded(0x40))); break;
            case 2: raw.append(char(0xC0 + rng.bounded(0x40))); break;
            // Whole characters between the damage, Tamil and emoji among them.
            case 3: {
                // Either a code point in U+0B80..U+0BFF, the Tamil block, or the emoji U+1F600.
                const char32_t cp = rng.bounded(2) ? 0x0B80 + rng.bounded(0x80) : 0x1F600;
                raw.append(from_code_points({cp}).toUtf8());
                break;
            }
            default: raw.append(char(rng.bounded(256))); break;
            }
        }
        const Utf8Repair repair = decode_utf8_lenient(raw);
        const Utf8Repair expected = reference_lenient(raw);
        const QByteArray hex = raw.toHex(' ');
        QVERIFY2(repair.text == expected.text, hex.constData());
        QVERIFY2(same_replacements(repair, expected), hex.constData());
        QVERIFY2(repair.cut_at_end == expected.cut_at_end, hex.constData());
        QVERIFY2(splice_back(repair, raw) == raw, hex.constData());
        const std::optional<QString> strict = decode_utf8_strict(raw);
        // Strict decoding succeeds exactly when the lenient one finds nothing to replace, and then
        // both give the same text.
        QCOMPARE(strict.has_value(), repair.replacements.empty());
        if (strict) {
            QCOMPARE(repair.text, *strict);
        }
    }
}

void TestDecoding::damaged_utf8_plausibility_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("plausible");

    const QByteArray x100(100, 'x');
    // Overwrites the given positions with 0x80, a continuation byte that begins no sequence.
    const auto stray_at = [](QByteArray raw, std::initializer_list<qsizetype> places) {
        for (qsizetype at : places) {
            raw[at] = char(0x80);
        }
        return raw;
    };
    // At most a quarter of the bytes unreadable.
    QTest::newRow("one stray byte in four") << QByteArray("ab\x80" "c") << true;
    // One unreadable byte in three is more than a quarter.
    QTest::newRow("one stray byte in three") << QByteArray("a\x80" "b") << false;
    // The encoded surrogate is three replaced bytes: 3 of 12 is a quarter, 3 of 11 more.
    QTest::newRow("encoded surrogate in twelve bytes") << QByteArray("abcdefghi\xED\xA0\x80") << true;
    QTest::newRow("encoded surrogate in eleven bytes") << QByteArray("abcdefgh\xED\xA0\x80") << false;
    // One damaged place per 128 bytes, and at least one.
    QTest::newRow("two places in 256 bytes") << stray_at(QByteArray(256, 'x'), {10, 200}) << true;
    // Two places need 256 bytes; 255 fall short.
    QTest::newRow("two places in 255 bytes") << stray_at(QByteArray(255, 'x'), {10, 200}) << false;
    QTest::newRow("one place in 100 bytes") << stray_at(x100, {50}) << true;
    // Strays at bytes 50 and 54 count as one place, at 50 and 55 as two, which 100 bytes do not
    // allow.
    QTest::newRow("three bytes apart are one place") << stray_at(x100, {50, 54}) << true;
    QTest::newRow("four bytes apart are two places") << stray_at(x100, {50, 55}) << false;
    // A character cut by the end is not counted.
    QTest::newRow("a stray byte and a cut end") << stray_at(x100, {50}) + "\xE0\xAE" << true;
    // A cut character alone is plausible, while a lone stray byte is one unreadable byte in one.
    QTest::newRow("a cut character alone") << QByteArray("\xE0\xAE") << true;
    QTest::newRow("a stray byte alone") << QByteArray("\x80") << false;
    // Controls are a sign of binary data.
    QTest::newRow("U+0000 refuses") << stray_at(x100, {50}).replace(10, 1, QByteArray(1, '\0')) << false;
    QTest::newRow("a control character is one more place") << stray_at(x100, {50}).replace(10, 1, "\x01") << false;
    QTest::newRow("a C1 control too") << stray_at(x100, {50}).replace(10, 2, "\xC2\x85") << false;
    // These characters count as text, so only the one stray remains.
    QTest::newRow("tab, line ends, form feed and escape are text")
        << stray_at(x100, {50}).replace(10, 7, "\t\n\r\f\v\x1B\n") << true;
}

void TestDecoding::damaged_utf8_plausibility()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, plausible);
    // Each row must fail strict decoding, so the lenient reading has replacements to judge.
    QVERIFY(!decode_utf8_strict(raw));
    // Judged from the lenient repair together with the raw byte count.
    QCOMPARE(is_plausible_damaged_utf8(decode_utf8_lenient(raw), raw.size()), plausible);
}

void TestDecoding::wide_text_believability_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("believable");

    QTest::newRow("tamil") << tamil_prose << true;
    QTest::newRow("english") << english_prose << true;
    QTest::newRow("chinese") << chinese_prose << true;
    QTest::newRow("tamil, english and an emoji") << mixed_line << true;
    QTest::newRow("japanese: han, kana and latin") << QStringLiteral("日本語のテキストとカタカナ、English") << true;
    QTest::newRow("a stray greek letter beside two scripts")
        << tamil_prose + english_prose + QStringLiteral("α") << true;
    // Three scripts in like measure are not believable, though one stray letter beside two is.
    QTest::newRow("three scripts in like measure") << QStringLiteral("தமிழ் मराठी English") << false;
    // Format characters such as joiners, the soft hyphen, a zero-width no-break space and a
    // direction mark are allowed.
    QTest::newRow("joiners and marks") << QStringLiteral("க்\u200Dஷ க்\u200Cஷ \uFEFFa\u00ADb\u200Fc") << true;
    // Private use, unassigned code points, noncharacters and unpaired surrogates each make a text
    // unbelievable.
    QTest::newRow("private use") << QStringLiteral("abc\uE000") << false;
    QTest::newRow("unassigned") << QStringLiteral("abc") + QChar(0x0378) << false;
    QTest::newRow("noncharacter FFFE") << QStringLiteral("abc\uFFFE") << false;
    QTest::newRow("noncharacter FDD0") << QStringLiteral("abc\uFDD0") << false;
    QTest::newRow("unpaired surrogate") << QStringLiteral("abc") + QChar(0xD800) + QStringLiteral("d") << false;
    QTest::newRow("supplementary private use") << from_code_points({'a', 0xF0000}) << false;
    // One control per 64 units is tolerated; in 63 units it is one too many.
    QTest::newRow("one control in 64 units") << QString(63, u'a') + QChar(1) << true;
    QTest::newRow("one control in 63 units") << QString(62, u'a') + QChar(1) << false;
    QTest::newRow("U+0000 is a control") << QString(62, u'a') + QChar(0) << false;
    // U+202E counts against the text like a control.
    QTest::newRow("an override is unusual") << QString(62, u'a') + QChar(0x202E) << false;
    // Byte pairs of UTF-8 files read as UTF-16.
    QTest::newRow("english read as utf-16") << *decode_utf16_strict(english_prose.toUtf8().left(76)) << false;
    QTest::newRow("tamil read as utf-16") << *decode_utf16_strict(tamil_prose.toUtf8().left(60)) << false;
    QTest::newRow("tamil read as utf-16be") << *decode_utf16_strict(tamil_prose.toUtf8().left(60), ByteOrder::BigEndian)
                                            << false;
}

void TestDecoding::wide_text_believability()
{
    QFETCH(QString, text);
    QFETCH(bool, believable);
    QCOMPARE(is_believable_wide_text(text), believable);
}

// ---- UTF-8 ---------------------------------------------------------------------------------

void TestDecoding::utf8_accepts_valid_sequences_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    // Each row sits on a boundary: last one-byte, first and last two-byte, either side of the
    // surrogate gap, and first and last four-byte values.
    QTest::newRow("U+007F") << bytes({0x7F}) << from_code_points({0x7F});
    QTest::newRow("U+0080") << bytes({0xC2, 0x80}) << from_code_points({0x80});
    QTest::newRow("U+07FF") << bytes({0xDF, 0xBF}) << from_code_points({0x7FF});
    QTest::newRow("U+0800") << bytes({0xE0, 0xA0, 0x80}) << from_code_points({0x800});
    QTest::newRow("U+D7FF") << bytes({0xED, 0x9F, 0xBF}) << from_code_points({0xD7FF});
    QTest::newRow("U+E000") << bytes({0xEE, 0x80, 0x80}) << from_code_points({0xE000});
    QTest::newRow("U+FFFF") << bytes({0xEF, 0xBF, 0xBF}) << from_code_points({0xFFFF});
    QTest::newRow("U+10000") << bytes({0xF0, 0x90, 0x80, 0x80}) << from_code_points({0x10000});
    QTest::newRow("U+10FFFF") << bytes({0xF4, 0x8F, 0xBF, 0xBF}) << from_code_points({0x10FFFF});
    // Strict UTF-8 does not strip a leading mark; it stays U+FEFF in the text.
    QTest::newRow("mark is an ordinary character here") << bytes({0xEF, 0xBB, 0xBF, 'a'})
                                                        << from_code_points({0xFEFF, 'a'});
    QTest::newRow("U+0000") << QByteArray(1, '\0') << QString(1, QChar(0));
    QTest::newRow("tamil and emoji") << mixed_line.toUtf8() << mixed_line;
    // Runs that cross the 16-byte block boundaries of the ASCII path, with multi-byte text between.
    for (int run : {15, 16, 17, 31, 33}) {
        // Run lengths 15, 16, 17, 31 and 33 put multi-byte text just before, on and just after
        // block edges.
        const QString text = QString(run, u'x') + QStringLiteral("தமிழ்") + QString(run, u'y')
            + from_code_points({0x1F600}) + QString(run, u'z') + QStringLiteral("é");
        QTest::addRow("ascii runs of %d", run) << text.toUtf8() << text;
    }
}

void TestDecoding::utf8_accepts_valid_sequences()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    const std::optional<QString> decoded = decode_utf8_strict(raw);
    QVERIFY(decoded.has_value());
    QCOMPARE(*decoded, text);
}

void TestDecoding::utf8_refuses_malformed_sequences_data()
{
    QTest::addColumn<QByteArray>("raw");

    // Each row breaks one UTF-8 rule: overlong forms, encoded surrogates, values above U+10FFFF,
    // five- and six-byte forms, FE and FF, cut sequences and stray continuations.
    QTest::newRow("overlong 2-byte C0 80") << bytes({0xC0, 0x80});
    QTest::newRow("overlong 2-byte C1 BF") << bytes({0xC1, 0xBF});
    QTest::newRow("overlong 3-byte E0 80 80") << bytes({0xE0, 0x80, 0x80});
    QTest::newRow("overlong 3-byte E0 9F BF") << bytes({0xE0, 0x9F, 0xBF});
    QTest::newRow("overlong 4-byte F0 80 80 80") << bytes({0xF0, 0x80, 0x80, 0x80});
    QTest::newRow("overlong 4-byte F0 8F BF BF") << bytes({0xF0, 0x8F, 0xBF, 0xBF});
    QTest::newRow("surrogate ED A0 80") << bytes({0xED, 0xA0, 0x80});
    QTest::newRow("surrogate ED BF BF") << bytes({0xED, 0xBF, 0xBF});
    QTest::newRow("surrogate pair encoded separately")
        << bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80});
    QTest::newRow("above U+10FFFF F4 90 80 80") << bytes({0xF4, 0x90, 0x80, 0x80});
    QTest::newRow("F5 lead") << bytes({0xF5, 0x80, 0x80, 0x80});
    QTest::newRow("F7 lead") << bytes({0xF7, 0xBF, 0xBF, 0xBF});
    QTest::newRow("five-byte form") << bytes({0xF8, 0x88, 0x80, 0x80, 0x80});
    QTest::newRow("six-byte form") << bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80});
    QTest::newRow("FE byte") << bytes({'a', 0xFE, 'b'});
    QTest::newRow("FF byte") << bytes({'a', 0xFF});
    QTest::newRow("truncated 2-byte at end") << bytes({'a', 0xC3});
    QTest::newRow("truncated 3-byte at end") << bytes({'a', 0xE0, 0xAE});
    QTest::newRow("truncated 4-byte at end") << bytes({'a', 0xF0, 0x9F, 0x98});
    QTest::newRow("truncated 2-byte in the middle") << bytes({0xC3, 'a', 'b'});
    QTest::newRow("truncated 3-byte in the middle") << bytes({0xE0, 0xAE, 'a', 'b'});
    QTest::newRow("truncated 4-byte in the middle") << bytes({0xF0, 0x9F, 0x98, 'a', 'b'});
    QTest::newRow("lead followed by lead") << bytes({0xE0, 0xE0, 0xAE, 0x95});
    QTest::newRow("stray continuation at start") << bytes({0x80});
    QTest::newRow("stray continuation after ascii") << bytes({'a', 0xBF, 'b'});
    QTest::newRow("extra continuation after tamil") << bytes({0xE0, 0xAE, 0x95, 0x80});
    QTest::newRow("stray byte inside a long ascii run")
        << QByteArray(20, 'x') + bytes({0x80}) + QByteArray(20, 'x');
    // Byte 15 is the last of the first 16-byte block.
    QTest::newRow("stray byte at the end of a 16-byte block")
        << QByteArray(15, 'x') + bytes({0xBF}) + QByteArray(16, 'x');
}

void TestDecoding::utf8_refuses_malformed_sequences()
{
    QFETCH(QByteArray, raw);
    // Strict decoding refuses every row.
    QVERIFY(!decode_utf8_strict(raw).has_value());

    // The whole-file decoder never takes these bytes for exact UTF-8: any UTF-8 reading of them
    // reports its damage, and whatever wide reading it may find instead must itself be exact.
    const std::optional<DecodedText> decoded = decode_text_bytes(raw);
    if (decoded) {
        // An accepted reading is either damaged UTF-8 or a wide reading, and fault_in then checks
        // it is faithful.
        QVERIFY(decoded->damage || decoded->encoding == u"utf-16" || decoded->encoding == u"utf-32");
        const QString fault = fault_in(*decoded, raw);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // After the UTF-8 mark there is no other reading.
    const QByteArray marked = bytes({0xEF, 0xBB, 0xBF}) + raw;
    // With the UTF-8 mark in front, any result must be utf-8-sig with damage; a refusal passes
    // unchecked.
    if (const std::optional<DecodedText> after_mark = decode_text_bytes(marked)) {
        QCOMPARE(after_mark->encoding, QStringLiteral("utf-8-sig"));
        QVERIFY(after_mark->damage.has_value());
        const QString fault = fault_in(*after_mark, marked);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

// ---- UTF-16 and UTF-32 -----------------------------------------------------------------------

void TestDecoding::utf16_decodes_strictly_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("unmarked_big_endian");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    const QString emoji = from_code_points({0x1F600});
    // unmarked_big_endian chooses the order only when there is no mark; rows with ok false leave
    // text empty.
    QTest::newRow("empty") << QByteArray() << false << true << QString();
    QTest::newRow("le mark only") << bytes({0xFF, 0xFE}) << false << true << QString();
    QTest::newRow("le mark") << bytes({0xFF, 0xFE, 'h', 0, 'i', 0}) << false << true << QStringLiteral("hi");
    QTest::newRow("be mark") << bytes({0xFE, 0xFF, 0, 'h', 0, 'i'}) << false << true << QStringLiteral("hi");
    // The mark's order wins over the requested one.
    QTest::newRow("be mark wins over unmarked order") << bytes({0xFE, 0xFF, 0x0B, 0x95}) << false << true
                                                      << from_code_points({0x0B95});
    QTest::newRow("le mark wins over unmarked order") << bytes({0xFF, 0xFE, 0x95, 0x0B}) << true << true
                                                      << from_code_points({0x0B95});
    // Without a mark and with little-endian asked, 95 0B is U+0B95.
    QTest::newRow("no mark is little-endian") << bytes({0x95, 0x0B}) << false << true
                                              << from_code_points({0x0B95});
    QTest::newRow("no mark, big-endian asked") << bytes({0x0B, 0x95}) << true << true
                                               << from_code_points({0x0B95});
    // 3D D8 00 DE is the pair D83D DE00, U+1F600, in little-endian.
    QTest::newRow("surrogate pair le") << bytes({0x3D, 0xD8, 0x00, 0xDE}) << false << true << emoji;
    QTest::newRow("surrogate pair be") << bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}) << false << true << emoji;
    // An odd byte count cannot hold whole units.
    QTest::newRow("odd byte count") << bytes({'a', 0, 'b'}) << false << false << QString();
    QTest::newRow("mark and odd byte count") << bytes({0xFF, 0xFE, 'a'}) << false << false << QString();
    // A high surrogate must be followed by a low one, and a low surrogate cannot come first.
    QTest::newRow("lone high surrogate le") << bytes({0x3D, 0xD8, 'a', 0}) << false << false << QString();
    QTest::newRow("lone high surrogate be") << bytes({0xFE, 0xFF, 0xD8, 0x3D, 0, 'a'}) << false << false
                                            << QString();
    QTest::newRow("high surrogate at the end") << bytes({'a', 0, 0x3D, 0xD8}) << false << false << QString();
    QTest::newRow("two high surrogates") << bytes({0x3D, 0xD8, 0x3D, 0xD8}) << false << false << QString();
    QTest::newRow("lone low surrogate le") << bytes({0x00, 0xDE, 'a', 0}) << false << false << QString();
    QTest::newRow("lone low surrogate be") << bytes({0xFE, 0xFF, 0xDE, 0x00}) << false << false << QString();
    // A low before a high is two unpaired units.
    QTest::newRow("reversed pair") << bytes({0x00, 0xDE, 0x3D, 0xD8}) << false << false << QString();

    // The decoder works in blocks of 8192 units: a pair split across blocks is still one character.
    const QString long_prefix(8191, u'a');
    // 8191 units then the emoji put its high surrogate at unit 8192, the last of the first block,
    // and its low one in the next.
    QTest::newRow("pair across the block boundary")
        << encode_utf16(long_prefix + emoji + QStringLiteral("b"), ByteOrder::LittleEndian) << false << true
        << long_prefix + emoji + QStringLiteral("b");
    // The high surrogate ends the first block and 'b' starts the next, so it is unpaired.
    QTest::newRow("unpaired high at the block boundary")
        << encode_utf16(long_prefix, ByteOrder::LittleEndian) + bytes({0x3D, 0xD8, 'b', 0}) << false << false
        << QString();
    // Input ending on a high surrogate in the last slot of a block is refused.
    QTest::newRow("high surrogate ends a full block")
        << encode_utf16(long_prefix, ByteOrder::LittleEndian) + bytes({0x3D, 0xD8}) << false << false
        << QString();
}

void TestDecoding::utf16_decodes_strictly()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, unmarked_big_endian);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    // The second argument matters only for unmarked input.
    const auto decoded = decode_utf16_strict(
        raw, unmarked_big_endian ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
    QCOMPARE(decoded.has_value(), ok);
    if (ok) {
        QCOMPARE(*decoded, text);
    }
}

void TestDecoding::utf32_decodes_strictly_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("unmarked_big_endian");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    const QString emoji = from_code_points({0x1F600});
    QTest::newRow("empty") << QByteArray() << false << true << QString();
    // FF FE 00 00 and 00 00 FE FF are the marks, and the units after them use that order.
    QTest::newRow("le mark") << bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0}) << false << true << QStringLiteral("A");
    QTest::newRow("be mark") << bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'A'}) << false << true << QStringLiteral("A");
    QTest::newRow("no mark is little-endian") << bytes({0x95, 0x0B, 0, 0}) << false << true
                                              << from_code_points({0x0B95});
    QTest::newRow("no mark, big-endian asked") << bytes({0, 0, 0x0B, 0x95}) << true << true
                                               << from_code_points({0x0B95});
    // 00 F6 01 00 little-endian is 0x0001F600, returned as a surrogate pair.
    QTest::newRow("astral becomes a pair") << bytes({0x00, 0xF6, 0x01, 0x00}) << false << true << emoji;
    QTest::newRow("U+10FFFF") << bytes({0xFF, 0xFF, 0x10, 0x00}) << false << true
                              << from_code_points({0x10FFFF});
    // U+0000 is a valid code point and decodes.
    QTest::newRow("U+0000") << QByteArray(4, '\0') << false << true << QString(1, QChar(0));
    // Values above U+10FFFF and those in the surrogate range are refused.
    QTest::newRow("U+110000") << bytes({0x00, 0x00, 0x11, 0x00}) << false << false << QString();
    QTest::newRow("FFFFFFFF") << bytes({0xFF, 0xFF, 0xFF, 0xFF}) << false << false << QString();
    QTest::newRow("above U+10FFFF be") << bytes({0, 0, 0xFE, 0xFF, 0x00, 0x11, 0x00, 0x00}) << false << false
                                       << QString();
    QTest::newRow("surrogate D800") << bytes({0x00, 0xD8, 0, 0}) << false << false << QString();
    QTest::newRow("surrogate DFFF") << bytes({0xFF, 0xDF, 0, 0}) << false << false << QString();
    // Lengths that are not a multiple of four are refused, with or without a mark.
    QTest::newRow("length not a multiple of 4") << bytes({'A', 0, 0, 0, 'B', 0}) << false << false << QString();
    QTest::newRow("mark and stray bytes") << bytes({0xFF, 0xFE, 0, 0, 'A', 0}) << false << false << QString();
}

void TestDecoding::utf32_decodes_strictly()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, unmarked_big_endian);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const auto decoded = decode_utf32_strict(
        raw, unmarked_big_endian ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
    QCOMPARE(decoded.has_value(), ok);
    if (ok) {
        QCOMPARE(*decoded, text);
    }
}

void TestDecoding::lane_test_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lane");

    // lane is the byte index within each unit where all non-zero bytes sit; -1 when no single lane
    // holds them or the input is too short or of the wrong length.
    QTest::newRow("utf-16le ascii") << bytes({'h', 0, 'i', 0}) << 2 << 0;
    QTest::newRow("utf-16be ascii") << bytes({0, 'h', 0, 'i'}) << 2 << 1;
    // A single unit is too short, for width 2 and 4 alike.
    QTest::newRow("one unit is too short") << bytes({'A', 0}) << 2 << -1;
    QTest::newRow("odd length") << bytes({'h', 0, 'i', 0, 'x'}) << 2 << -1;
    QTest::newRow("both lanes used") << bytes({'h', 0, 'i', 'j'}) << 2 << -1;
    // All-zero units report lane 0.
    QTest::newRow("all zero") << QByteArray(4, '\0') << 2 << 0;
    QTest::newRow("utf-32le ascii") << bytes({'H', 0, 0, 0, 'i', 0, 0, 0}) << 4 << 0;
    QTest::newRow("utf-32be ascii") << bytes({0, 0, 0, 'H', 0, 0, 0, 'i'}) << 4 << 3;
    QTest::newRow("utf-32 middle lane") << bytes({0, 'H', 0, 0, 0, 'i', 0, 0}) << 4 << 1;
    QTest::newRow("utf-32 two lanes") << bytes({'H', 'i', 0, 0, 'i', 0, 0, 0}) << 4 << -1;
    QTest::newRow("utf-32 one unit") << bytes({'H', 0, 0, 0}) << 4 << -1;
    QTest::newRow("utf-32 length 6") << bytes({'H', 0, 0, 0, 'i', 0}) << 4 << -1;
    QTest::newRow("empty") << QByteArray() << 2 << -1;
}

void TestDecoding::lane_test()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, width);
    QFETCH(int, lane);
    // has_wide_ascii_nul_pattern must be true exactly when a lane is found.
    QCOMPARE(wide_ascii_nul_lane(raw, width), lane);
    QCOMPARE(has_wide_ascii_nul_pattern(raw, width), lane >= 0);
}

// ---- newlines ------------------------------------------------------------------------------

void TestDecoding::detects_and_unifies_newlines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("unified");

    // Empty or single-line text has no style, given as an empty string.
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("single line") << QStringLiteral("abc") << QString() << QStringLiteral("abc");
    // The most frequent line end is the style.
    QTest::newRow("two CRLF and one LF") << QStringLiteral("a\r\nb\r\nc\nd") << QStringLiteral("CRLF")
                                         << QStringLiteral("a\nb\nc\nd");
    // One LF and one lone CR: the tie goes to LF.
    QTest::newRow("one LF and one lone CR") << QStringLiteral("a\nb\rc") << QStringLiteral("LF")
                                            << QStringLiteral("a\nb\nc");
    QTest::newRow("only CR") << QStringLiteral("a\rb\rc\r") << QStringLiteral("CR") << QStringLiteral("a\nb\nc\n");
    QTest::newRow("only LF") << QStringLiteral("a\nb\n") << QStringLiteral("LF") << QStringLiteral("a\nb\n");
    // Ties with CRLF go to CRLF, in a three-way tie as well.
    QTest::newRow("tie CRLF and LF") << QStringLiteral("a\r\nb\n") << QStringLiteral("CRLF")
                                     << QStringLiteral("a\nb\n");
    QTest::newRow("tie CRLF and CR") << QStringLiteral("a\rb\r\n") << QStringLiteral("CRLF")
                                     << QStringLiteral("a\nb\n");
    QTest::newRow("three-way tie") << QStringLiteral("a\nb\rc\r\n") << QStringLiteral("CRLF")
                                   << QStringLiteral("a\nb\nc\n");
    // CR then CR LF is one lone CR and one CR LF, two line ends unified to two LF.
    QTest::newRow("CR before CRLF") << QStringLiteral("\r\r\n") << QStringLiteral("CRLF")
                                    << QStringLiteral("\n\n");
    // LF then CR is no pair: one LF and one CR, and the tie goes to LF.
    QTest::newRow("LF CR is two breaks") << QStringLiteral("\n\r") << QStringLiteral("LF")
                                         << QStringLiteral("\n\n");
    // Two lone CRs and one CR LF: CR wins two to one, and each break becomes LF.
    QTest::newRow("CR runs") << QStringLiteral("x\r\r\r\ny") << QStringLiteral("CR")
                             << QStringLiteral("x\n\n\ny");
    QTest::newRow("lone CR at the end") << QStringLiteral("abc\r") << QStringLiteral("CR")
                                        << QStringLiteral("abc\n");
    // U+2028, U+2029, U+0085 and the vertical tab are neither counted nor changed.
    QTest::newRow("unicode separators do not count")
        << QStringLiteral("a\u2028b\u2029c\u0085d\u000Be") << QString()
        << QStringLiteral("a\u2028b\u2029c\u0085d\u000Be");
    QTest::newRow("separators beside a CRLF") << QStringLiteral("a\u2028\u2028b\r\nc") << QStringLiteral("CRLF")
                                              << QStringLiteral("a\u2028\u2028b\nc");

    QString crlf_text;
    QString lf_text;
    for (int i = 0; i < 2000; ++i) {
        const QString line = QStringLiteral("வரி %1 line").arg(i);
        crlf_text += line + QStringLiteral("\r\n");
        lf_text += line + QStringLiteral("\n");
    }
    // 2000 CRLF lines check that unifying long text drops every CR.
    QTest::newRow("long crlf text") << crlf_text << QStringLiteral("CRLF") << lf_text;
}

void TestDecoding::detects_and_unifies_newlines()
{
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QString, unified);
    // Detection runs on the original; unifying runs on a copy.
    QCOMPARE(detect_newline_style(text), style);
    QString copy = text;
    unify_newlines(copy);
    QCOMPARE(copy, unified);
    // Whatever the input, no CR is left after unifying.
    QVERIFY(!copy.contains(u'\r'));
}

void TestDecoding::unify_leaves_text_without_cr_shared()
{
    const QString original = QString::fromUtf8("தமிழ்\nEnglish\n");
    QString text = original;
    unify_newlines(text);
    QCOMPARE(text, original);
    // Text with no CR is not detached and still shares its data with the original.
    QVERIFY(text.isSharedWith(original));
    QCOMPARE(text.constData(), original.constData());

    // A shared text with CRs is rewritten on its own copy only.
    const QString with_cr = QStringLiteral("a\r\nb");
    QString other = with_cr;
    unify_newlines(other);
    QCOMPARE(other, QStringLiteral("a\nb"));
    QCOMPARE(with_cr, QStringLiteral("a\r\nb"));
}

// ---- format state in words -----------------------------------------------------------------

void TestDecoding::describes_format_and_conversions_data()
{
    QTest::addColumn<bool>("has_path");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("had_bom");
    QTest::addColumn<QString>("newline");
    QTest::addColumn<QString>("native");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("conversions");

    const QString lf = QStringLiteral("LF");
    const QString crlf = QStringLiteral("CRLF");
    // An untitled document describes the format it will be saved in, using the native line end.
    QTest::newRow("untitled, LF platform") << false << QString() << false << QString() << lf
                                           << QStringLiteral("New document (will be saved as UTF-8, no BOM, LF)")
                                           << QStringList();
    QTest::newRow("untitled, CRLF platform") << false << QString() << false << QString() << crlf
                                             << QStringLiteral("New document (will be saved as UTF-8, no BOM, CRLF)")
                                             << QStringList();
    // An empty newline string is described as single line.
    QTest::newRow("empty file") << true << QStringLiteral("utf-8") << false << QString() << lf
                                << QStringLiteral("utf-8, no BOM, single line") << QStringList();
    QTest::newRow("utf-8 LF on LF platform") << true << QStringLiteral("utf-8") << false << lf << lf
                                             << QStringLiteral("utf-8, no BOM, LF") << QStringList();
    // The UTF-8 mark is described as utf-8 with BOM, and saving removes it.
    QTest::newRow("only the utf-8 mark") << true << QStringLiteral("utf-8-sig") << true << QString() << lf
                                         << QStringLiteral("utf-8, with BOM, single line")
                                         << QStringList{QStringLiteral("byte-order mark removed")};
    // A line end different from the native one is listed as a conversion.
    QTest::newRow("CRLF file on LF platform") << true << QStringLiteral("utf-8") << false << crlf << lf
                                              << QStringLiteral("utf-8, no BOM, CRLF")
                                              << QStringList{QStringLiteral("CRLF → LF line endings")};
    QTest::newRow("LF file on CRLF platform") << true << QStringLiteral("utf-8") << false << lf << crlf
                                              << QStringLiteral("utf-8, no BOM, LF")
                                              << QStringList{QStringLiteral("LF → CRLF line endings")};
    QTest::newRow("CRLF file on CRLF platform") << true << QStringLiteral("utf-8") << false << crlf << crlf
                                                << QStringLiteral("utf-8, no BOM, CRLF") << QStringList();
    // Conversions are listed in the order encoding, mark, line end.
    QTest::newRow("utf-16 without mark") << true << QStringLiteral("utf-16") << false << QString() << lf
                                         << QStringLiteral("utf-16, no BOM, single line")
                                         << QStringList{QStringLiteral("UTF-16 → UTF-8")};
    QTest::newRow("utf-16 with mark and CRLF")
        << true << QStringLiteral("utf-16") << true << crlf << lf << QStringLiteral("utf-16, with BOM, CRLF")
        << QStringList{QStringLiteral("UTF-16 → UTF-8"), QStringLiteral("byte-order mark removed"),
                       QStringLiteral("CRLF → LF line endings")};
    QTest::newRow("utf-32 with CR") << true << QStringLiteral("utf-32") << false << QStringLiteral("CR") << lf
                                    << QStringLiteral("utf-32, no BOM, CR")
                                    << QStringList{QStringLiteral("UTF-32 → UTF-8"),
                                                   QStringLiteral("CR → LF line endings")};
    // An empty encoding is described as unknown and lists no encoding conversion.
    QTest::newRow("unknown encoding") << true << QString() << false << lf << lf
                                      << QStringLiteral("unknown, no BOM, LF") << QStringList();
}

void TestDecoding::describes_format_and_conversions()
{
    QFETCH(bool, has_path);
    QFETCH(QString, encoding);
    QFETCH(bool, had_bom);
    QFETCH(QString, newline);
    QFETCH(QString, native);
    QFETCH(QString, description);
    QFETCH(QStringList, conversions);

    // Both functions take the native line end as an argument, so both platforms' cases run on any
    // host.
    QCOMPARE(describe_source_format(has_path, encoding, had_bom, newline, native), description);
    QCOMPARE(pending_conversions(encoding, had_bom, newline, native), conversions);
    const QString notice = conversion_notice(conversions);
    // No conversions give no notice; otherwise the notice joins them with "; " after a fixed
    // prefix.
    if (conversions.isEmpty()) {
        QCOMPARE(notice, QString());
    } else {
        QCOMPARE(notice, QStringLiteral("Note: saving this file will convert it — ") + conversions.join(u"; "));
    }
}

void TestDecoding::native_newline_matches_platform()
{
#if defined(Q_OS_WIN)
    // The native line end follows the build platform: CRLF on Windows, LF elsewhere.
    QCOMPARE(native_newline(), QStringLiteral("CRLF"));
#else
    QCOMPARE(native_newline(), QStringLiteral("LF"));
#endif
    // The notice keeps the conversions in the order given.
    QCOMPARE(conversion_notice({QStringLiteral("UTF-16 → UTF-8"), QStringLiteral("byte-order mark removed")}),
             QStringLiteral("Note: saving this file will convert it — UTF-16 → UTF-8; byte-order mark removed"));
}

// ---- robustness ----------------------------------------------------------------------------

void TestDecoding::robustness_random_bytes_round_trip()
{
    // Bytes drawn mostly from the interesting classes (ASCII, zero, continuation, leads, marks),
    // so that a fair share of them decodes under each decoder.
    QRandomGenerator rng(20260087);
    // Picks one of the listed byte values with equal chance.
    const auto pick = [&](std::initializer_list<int> values) {
        return char(values.begin()[rng.bounded(int(values.size()))]);
    };
    // Counts accepted inputs; more than 600 of the 6000 rounds must decode.
    int decoded_count = 0;
    // In four of six rounds the bytes start with a mark: UTF-16 in either order, UTF-8, or UTF-32
    // in either order.
    for (int round = 0; round < 6000; ++round) {
        QByteArray raw;
        switch (rng.bounded(6)) {
        case 0: raw = bytes({0xFF, 0xFE}); break;
        case 1: raw = bytes({0xFE, 0xFF}); break;
        case 2: raw = bytes({0xEF, 0xBB, 0xBF}); break;
        case 3: raw = rng.bounded(2) ? bytes({0xFF, 0xFE, 0, 0}) : bytes({0, 0, 0xFE, 0xFF}); break;
        default: break;
        }
        const int length = int(rng.bounded(48));
        for (int i = 0; i < length; ++i) {
            // Byte classes: NUL, printable ASCII at twice the weight, continuation bytes, lead
            // bytes, bytes frequent in wide text, bytes UTF-8 never uses along with CR and LF, and
            // any byte.
            switch (rng.bounded(8)) {
            case 0: raw.append('\0'); break;
            case 1:
            case 2: raw.append(char(0x20 + rng.bounded(0x5F))); break;
            case 3: raw.append(char(0x80 + rng.bounded(0x40))); break;
            case 4: raw.append(pick({0xC2, 0xC3, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4})); break;
            case 5: raw.append(pick({0xAE, 0xAF, 0x0B, 0xD8, 0xDC, 0xDE, 0x3D, 0x10, 0x11})); break;
            case 6: raw.append(pick({0xC0, 0xC1, 0xF5, 0xF8, 0xFE, 0xFF, '\r', '\n'})); break;
            default: raw.append(char(rng.bounded(256))); break;
            }
        }
        // Qt's own UTF-8 decoder, told to report rather than repair, is an independent judge
        // of what is well-formed UTF-8.
        QStringDecoder reference(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                            | QStringDecoder::Flag::ConvertInitialBom);
        const QString reference_text = reference.decode(raw);
        const std::optional<QString> utf8 = decode_utf8_strict(raw);
        // The strict decoder accepts exactly what QStringDecoder decodes without error, and to the
        // same text.
        QVERIFY2(utf8.has_value() == !reference.hasError(), raw.toHex(' ').constData());
        if (utf8) {
            QCOMPARE(*utf8, reference_text);
        }

        // Only accepted inputs go on to the faithfulness check.
        const std::optional<DecodedText> decoded = decode_text_bytes(raw);
        if (!decoded) {
            continue;
        }
        ++decoded_count;
        const QString fault = fault_in(*decoded, raw);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 as %2: %3")
                                                 .arg(QString::fromLatin1(raw.toHex(' ')), decoded->encoding, fault)));
        QString text = decoded->text;
        unify_newlines(text);
        // Unifying removes every CR from any accepted text.
        QVERIFY(!text.contains(u'\r'));
    }
    // The generator must actually reach the decoders' success paths.
    QVERIFY2(decoded_count > 600, qPrintable(QString::number(decoded_count)));
}

void TestDecoding::nominal_random_text_round_trips()
{
    // Random well-formed text in every encoding decodes back to itself.
    QRandomGenerator rng(87);
    // 2000 random texts of 1 to 120 code points from ASCII, Tamil, two-byte, supplementary and
    // other BMP ranges.
    for (int round = 0; round < 2000; ++round) {
        QList<char32_t> cps;
        const int length = 1 + int(rng.bounded(120));
        for (int i = 0; i < length; ++i) {
            char32_t cp = 0;
            switch (rng.bounded(6)) {
            case 0:
            case 1: cp = 0x20 + rng.bounded(0x5F); break;
            case 2: cp = 0x0B80 + rng.bounded(0x80); break;   // Tamil block
            case 3: cp = 0x80 + rng.bounded(0x780); break;    // two-byte range
            case 4: cp = 0x10000 + rng.bounded(0x100000); break;
            default:
                cp = 0x800 + rng.bounded(0xF800);
                // Surrogate values cannot be encoded, so they become U+FFFD.
                if (cp >= 0xD800 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                break;
            }
            cps.append(cp);
        }
        const QString text = from_code_points(cps);
        const QByteArray utf8 = text.toUtf8();

        // Each strict decoder gets the encoding it reads, in both orders where there are two;
        // value_or turns a refusal into a mismatch.
        QCOMPARE(decode_utf8_strict(utf8).value_or(QString()), text);
        QCOMPARE(decode_utf16_strict(encode_utf16(text, ByteOrder::LittleEndian)).value_or(QString()), text);
        QCOMPARE(decode_utf16_strict(encode_utf16(text, ByteOrder::BigEndian), ByteOrder::BigEndian)
                     .value_or(QString()),
                 text);
        QCOMPARE(decode_utf32_strict(encode_utf32(text, ByteOrder::LittleEndian)).value_or(QString()), text);
        QCOMPARE(decode_utf32_strict(encode_utf32(text, ByteOrder::BigEndian), ByteOrder::BigEndian)
                     .value_or(QString()),
                 text);

        // As a whole file, the UTF-8 bytes read as unmarked utf-8 with the same text.
        const auto as_file = decode_text_bytes(utf8);
        QVERIFY(as_file.has_value());
        QCOMPARE(as_file->encoding, QStringLiteral("utf-8"));
        QCOMPARE(as_file->text, text);
        // Marked UTF-16 big-endian and marked UTF-32 little-endian must take the mark's encoding
        // and give the text back.
        const auto marked = decode_text_bytes(bytes({0xFE, 0xFF}) + encode_utf16(text, ByteOrder::BigEndian));
        QVERIFY(marked.has_value());
        QCOMPARE(marked->encoding, QStringLiteral("utf-16"));
        QCOMPARE(marked->text, text);
        const auto marked32 = decode_text_bytes(bytes({0xFF, 0xFE, 0, 0}) + encode_utf32(text, ByteOrder::LittleEndian));
        QVERIFY(marked32.has_value());
        QCOMPARE(marked32->encoding, QStringLiteral("utf-32"));
        QCOMPARE(marked32->text, text);
    }
}

// The test runs with a non-GUI application object.
QTEST_GUILESS_MAIN(TestDecoding)
#include "test_decoding.moc"
