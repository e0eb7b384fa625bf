// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/decoding.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

#include <initializer_list>

using namespace kavrel;

namespace {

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
    for (char32_t cp : cps) {
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp))).append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
    }
    return out;
}

QString from_code_points(std::initializer_list<char32_t> cps)
{
    return from_code_points<std::initializer_list<char32_t>>(cps);
}

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(KAVREL_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", name);
    }
    return file.readAll();
}

// Reference encoders for the round trips; they write exactly what the text holds.
QByteArray encode_utf16(QStringView text, ByteOrder order)
{
    QByteArray out;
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
    if (!QStringView(decoded.text).isValidUtf16()) {
        return false;
    }
    const QString& text = decoded.text;
    if (decoded.encoding == u"utf-8") {
        return !decoded.had_bom && text.toUtf8() == raw;
    }
    if (decoded.encoding == u"utf-8-sig") {
        return decoded.had_bom && QByteArray("\xEF\xBB\xBF") + text.toUtf8() == raw;
    }
    const bool wide16 = decoded.encoding == u"utf-16";
    if (!wide16 && decoded.encoding != u"utf-32") {
        return false;
    }
    const auto encode = [&](ByteOrder order) {
        return wide16 ? encode_utf16(text, order) : encode_utf32(text, order);
    };
    if (decoded.had_bom) {
        const QByteArray le_mark = wide16 ? bytes({0xFF, 0xFE}) : bytes({0xFF, 0xFE, 0, 0});
        const QByteArray be_mark = wide16 ? bytes({0xFE, 0xFF}) : bytes({0, 0, 0xFE, 0xFF});
        return le_mark + encode(ByteOrder::LittleEndian) == raw
            || be_mark + encode(ByteOrder::BigEndian) == raw;
    }
    return encode(ByteOrder::LittleEndian) == raw || encode(ByteOrder::BigEndian) == raw;
}

const QString tamil_lines = QStringLiteral("வணக்கம், உலகம்!\nதமிழ் ஒரு செம்மொழி.\n");
const QString mixed_line = QStringLiteral("Kavrel: தமிழ் and English ") + from_code_points({0x1F600})
    + QStringLiteral("\n");

} // namespace

class TestDecoding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodes_file_bytes_data();
    void decodes_file_bytes();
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
    const auto refused = [&](const char* name, const QByteArray& raw) {
        QTest::newRow(name) << raw << false << none << false << none;
    };
    const auto opens = [&](const char* name, const QByteArray& raw, const char* enc, bool bom,
                           const QString& text) {
        QTest::newRow(name) << raw << true << QString::fromLatin1(enc) << bom << text;
    };

    opens("empty file", QByteArray(), "utf-8", false, QString());
    opens("only the utf-8 mark", bytes({0xEF, 0xBB, 0xBF}), "utf-8-sig", true, QString());
    opens("utf-8 mark and tamil (fixture)", fixture("utf8-bom.txt"), "utf-8-sig", true, tamil_lines);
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
    opens("one ascii char in utf-16le without mark", bytes({'A', 0}), "utf-8", false,
          QStringLiteral("A") + QChar(0));
    opens("ascii in utf-32le without mark (fixture)", fixture("utf32le-nobom.txt"), "utf-32", false,
          QStringLiteral("Plain ASCII in UTF-32.\n"));
    opens("tamil in utf-16le without mark (fixture)", fixture("utf16le-nobom.txt"), "utf-16", false,
          tamil_lines);
    // Big-endian ASCII without a mark has its non-zero bytes in the last lane and reads big-endian.
    opens("hi in utf-16be without mark", bytes({0, 'h', 0, 'i'}), "utf-16", false, QStringLiteral("hi"));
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
    opens("utf-16 mark with a U+0000 keeps it", bytes({0xFF, 0xFE, 'A', 0, 0, 0}), "utf-16", true,
          QStringLiteral("A") + QChar(0));
    opens("FF FE 00 00 is the utf-32 mark", bytes({0xFF, 0xFE, 0, 0}), "utf-32", true, QString());
    refused("utf-16 mark with odd byte count (fixture)", fixture("utf16-bom-odd.txt"));
    refused("utf-16be mark with odd byte count", bytes({0xFE, 0xFF, 0, 'A', 0}));
    refused("utf-32 mark with a stray byte", bytes({0xFF, 0xFE, 0, 0, 'A'}));
    refused("utf-16le mark, unpaired high surrogate", bytes({0xFF, 0xFE, 0x00, 0xD8, 'A', 0}));
    refused("utf-16be mark, lone low surrogate", bytes({0xFE, 0xFF, 0xDC, 0x00, 0, 'A'}));
    refused("utf-16le mark, high surrogate at the end", bytes({0xFF, 0xFE, 'A', 0, 0x3D, 0xD8}));
    refused("utf-32le mark, above U+10FFFF", bytes({0xFF, 0xFE, 0, 0, 0x00, 0x00, 0x11, 0x00}));
    refused("utf-32be mark, surrogate value", bytes({0, 0, 0xFE, 0xFF, 0x00, 0x00, 0xD8, 0x00}));

    // Malformed UTF-8 is refused as UTF-8; bytes that are also no valid wide text are refused.
    refused("not unicode (fixture)", fixture("not-unicode.bin"));
    refused("encoded surrogate, three bytes", bytes({0xED, 0xA0, 0x80}));
    refused("truncated tamil at the end", bytes({'a', 0xE0, 0xAE}));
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
    QVERIFY(reencodes_to(*decoded, raw));
}

// ---- UTF-8 ---------------------------------------------------------------------------------

void TestDecoding::utf8_accepts_valid_sequences_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("U+007F") << bytes({0x7F}) << from_code_points({0x7F});
    QTest::newRow("U+0080") << bytes({0xC2, 0x80}) << from_code_points({0x80});
    QTest::newRow("U+07FF") << bytes({0xDF, 0xBF}) << from_code_points({0x7FF});
    QTest::newRow("U+0800") << bytes({0xE0, 0xA0, 0x80}) << from_code_points({0x800});
    QTest::newRow("U+D7FF") << bytes({0xED, 0x9F, 0xBF}) << from_code_points({0xD7FF});
    QTest::newRow("U+E000") << bytes({0xEE, 0x80, 0x80}) << from_code_points({0xE000});
    QTest::newRow("U+FFFF") << bytes({0xEF, 0xBF, 0xBF}) << from_code_points({0xFFFF});
    QTest::newRow("U+10000") << bytes({0xF0, 0x90, 0x80, 0x80}) << from_code_points({0x10000});
    QTest::newRow("U+10FFFF") << bytes({0xF4, 0x8F, 0xBF, 0xBF}) << from_code_points({0x10FFFF});
    QTest::newRow("mark is an ordinary character here") << bytes({0xEF, 0xBB, 0xBF, 'a'})
                                                        << from_code_points({0xFEFF, 'a'});
    QTest::newRow("U+0000") << QByteArray(1, '\0') << QString(1, QChar(0));
    QTest::newRow("tamil and emoji") << mixed_line.toUtf8() << mixed_line;
    // Runs that cross the 16-byte block boundaries of the ASCII path, with multi-byte text between.
    for (int run : {15, 16, 17, 31, 33}) {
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
    QTest::newRow("stray byte at the end of a 16-byte block")
        << QByteArray(15, 'x') + bytes({0xBF}) + QByteArray(16, 'x');
}

void TestDecoding::utf8_refuses_malformed_sequences()
{
    QFETCH(QByteArray, raw);
    QVERIFY(!decode_utf8_strict(raw).has_value());

    // The whole-file decoder never calls these bytes UTF-8. Whatever wide reading it may find
    // instead must itself be exact.
    const std::optional<DecodedText> decoded = decode_text_bytes(raw);
    if (decoded) {
        QVERIFY2(decoded->encoding == u"utf-16" || decoded->encoding == u"utf-32",
                 qPrintable(decoded->encoding));
        QVERIFY(reencodes_to(*decoded, raw));
    }
    QVERIFY(!decode_text_bytes(bytes({0xEF, 0xBB, 0xBF}) + raw).has_value());
}

// ---- UTF-16 and UTF-32 -----------------------------------------------------------------------

void TestDecoding::utf16_decodes_strictly_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("unmarked_big_endian");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    const QString emoji = from_code_points({0x1F600});
    QTest::newRow("empty") << QByteArray() << false << true << QString();
    QTest::newRow("le mark only") << bytes({0xFF, 0xFE}) << false << true << QString();
    QTest::newRow("le mark") << bytes({0xFF, 0xFE, 'h', 0, 'i', 0}) << false << true << QStringLiteral("hi");
    QTest::newRow("be mark") << bytes({0xFE, 0xFF, 0, 'h', 0, 'i'}) << false << true << QStringLiteral("hi");
    QTest::newRow("be mark wins over unmarked order") << bytes({0xFE, 0xFF, 0x0B, 0x95}) << false << true
                                                      << from_code_points({0x0B95});
    QTest::newRow("le mark wins over unmarked order") << bytes({0xFF, 0xFE, 0x95, 0x0B}) << true << true
                                                      << from_code_points({0x0B95});
    QTest::newRow("no mark is little-endian") << bytes({0x95, 0x0B}) << false << true
                                              << from_code_points({0x0B95});
    QTest::newRow("no mark, big-endian asked") << bytes({0x0B, 0x95}) << true << true
                                               << from_code_points({0x0B95});
    QTest::newRow("surrogate pair le") << bytes({0x3D, 0xD8, 0x00, 0xDE}) << false << true << emoji;
    QTest::newRow("surrogate pair be") << bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}) << false << true << emoji;
    QTest::newRow("odd byte count") << bytes({'a', 0, 'b'}) << false << false << QString();
    QTest::newRow("mark and odd byte count") << bytes({0xFF, 0xFE, 'a'}) << false << false << QString();
    QTest::newRow("lone high surrogate le") << bytes({0x3D, 0xD8, 'a', 0}) << false << false << QString();
    QTest::newRow("lone high surrogate be") << bytes({0xFE, 0xFF, 0xD8, 0x3D, 0, 'a'}) << false << false
                                            << QString();
    QTest::newRow("high surrogate at the end") << bytes({'a', 0, 0x3D, 0xD8}) << false << false << QString();
    QTest::newRow("two high surrogates") << bytes({0x3D, 0xD8, 0x3D, 0xD8}) << false << false << QString();
    QTest::newRow("lone low surrogate le") << bytes({0x00, 0xDE, 'a', 0}) << false << false << QString();
    QTest::newRow("lone low surrogate be") << bytes({0xFE, 0xFF, 0xDE, 0x00}) << false << false << QString();
    QTest::newRow("reversed pair") << bytes({0x00, 0xDE, 0x3D, 0xD8}) << false << false << QString();

    // The decoder works in blocks of 8192 units: a pair split across blocks is still one character.
    const QString long_prefix(8191, u'a');
    QTest::newRow("pair across the block boundary")
        << encode_utf16(long_prefix + emoji + QStringLiteral("b"), ByteOrder::LittleEndian) << false << true
        << long_prefix + emoji + QStringLiteral("b");
    QTest::newRow("unpaired high at the block boundary")
        << encode_utf16(long_prefix, ByteOrder::LittleEndian) + bytes({0x3D, 0xD8, 'b', 0}) << false << false
        << QString();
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
    QTest::newRow("le mark") << bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0}) << false << true << QStringLiteral("A");
    QTest::newRow("be mark") << bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'A'}) << false << true << QStringLiteral("A");
    QTest::newRow("no mark is little-endian") << bytes({0x95, 0x0B, 0, 0}) << false << true
                                              << from_code_points({0x0B95});
    QTest::newRow("no mark, big-endian asked") << bytes({0, 0, 0x0B, 0x95}) << true << true
                                               << from_code_points({0x0B95});
    QTest::newRow("astral becomes a pair") << bytes({0x00, 0xF6, 0x01, 0x00}) << false << true << emoji;
    QTest::newRow("U+10FFFF") << bytes({0xFF, 0xFF, 0x10, 0x00}) << false << true
                              << from_code_points({0x10FFFF});
    QTest::newRow("U+0000") << QByteArray(4, '\0') << false << true << QString(1, QChar(0));
    QTest::newRow("U+110000") << bytes({0x00, 0x00, 0x11, 0x00}) << false << false << QString();
    QTest::newRow("FFFFFFFF") << bytes({0xFF, 0xFF, 0xFF, 0xFF}) << false << false << QString();
    QTest::newRow("above U+10FFFF be") << bytes({0, 0, 0xFE, 0xFF, 0x00, 0x11, 0x00, 0x00}) << false << false
                                       << QString();
    QTest::newRow("surrogate D800") << bytes({0x00, 0xD8, 0, 0}) << false << false << QString();
    QTest::newRow("surrogate DFFF") << bytes({0xFF, 0xDF, 0, 0}) << false << false << QString();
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

    QTest::newRow("utf-16le ascii") << bytes({'h', 0, 'i', 0}) << 2 << 0;
    QTest::newRow("utf-16be ascii") << bytes({0, 'h', 0, 'i'}) << 2 << 1;
    QTest::newRow("one unit is too short") << bytes({'A', 0}) << 2 << -1;
    QTest::newRow("odd length") << bytes({'h', 0, 'i', 0, 'x'}) << 2 << -1;
    QTest::newRow("both lanes used") << bytes({'h', 0, 'i', 'j'}) << 2 << -1;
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
    QCOMPARE(wide_ascii_nul_lane(raw, width), lane);
    QCOMPARE(has_wide_ascii_nul_pattern(raw, width), lane >= 0);
}

// ---- newlines ------------------------------------------------------------------------------

void TestDecoding::detects_and_unifies_newlines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("unified");

    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("single line") << QStringLiteral("abc") << QString() << QStringLiteral("abc");
    QTest::newRow("two CRLF and one LF") << QStringLiteral("a\r\nb\r\nc\nd") << QStringLiteral("CRLF")
                                         << QStringLiteral("a\nb\nc\nd");
    QTest::newRow("one LF and one lone CR") << QStringLiteral("a\nb\rc") << QStringLiteral("LF")
                                            << QStringLiteral("a\nb\nc");
    QTest::newRow("only CR") << QStringLiteral("a\rb\rc\r") << QStringLiteral("CR") << QStringLiteral("a\nb\nc\n");
    QTest::newRow("only LF") << QStringLiteral("a\nb\n") << QStringLiteral("LF") << QStringLiteral("a\nb\n");
    QTest::newRow("tie CRLF and LF") << QStringLiteral("a\r\nb\n") << QStringLiteral("CRLF")
                                     << QStringLiteral("a\nb\n");
    QTest::newRow("tie CRLF and CR") << QStringLiteral("a\rb\r\n") << QStringLiteral("CRLF")
                                     << QStringLiteral("a\nb\n");
    QTest::newRow("three-way tie") << QStringLiteral("a\nb\rc\r\n") << QStringLiteral("CRLF")
                                   << QStringLiteral("a\nb\nc\n");
    QTest::newRow("CR before CRLF") << QStringLiteral("\r\r\n") << QStringLiteral("CRLF")
                                    << QStringLiteral("\n\n");
    QTest::newRow("LF CR is two breaks") << QStringLiteral("\n\r") << QStringLiteral("LF")
                                         << QStringLiteral("\n\n");
    QTest::newRow("CR runs") << QStringLiteral("x\r\r\r\ny") << QStringLiteral("CR")
                             << QStringLiteral("x\n\n\ny");
    QTest::newRow("lone CR at the end") << QStringLiteral("abc\r") << QStringLiteral("CR")
                                        << QStringLiteral("abc\n");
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
    QTest::newRow("long crlf text") << crlf_text << QStringLiteral("CRLF") << lf_text;
}

void TestDecoding::detects_and_unifies_newlines()
{
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QString, unified);
    QCOMPARE(detect_newline_style(text), style);
    QString copy = text;
    unify_newlines(copy);
    QCOMPARE(copy, unified);
    QVERIFY(!copy.contains(u'\r'));
}

void TestDecoding::unify_leaves_text_without_cr_shared()
{
    const QString original = QString::fromUtf8("தமிழ்\nEnglish\n");
    QString text = original;
    unify_newlines(text);
    QCOMPARE(text, original);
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
    QTest::newRow("untitled, LF platform") << false << QString() << false << QString() << lf
                                           << QStringLiteral("New document (will be saved as UTF-8, no BOM, LF)")
                                           << QStringList();
    QTest::newRow("untitled, CRLF platform") << false << QString() << false << QString() << crlf
                                             << QStringLiteral("New document (will be saved as UTF-8, no BOM, CRLF)")
                                             << QStringList();
    QTest::newRow("empty file") << true << QStringLiteral("utf-8") << false << QString() << lf
                                << QStringLiteral("utf-8, no BOM, single line") << QStringList();
    QTest::newRow("utf-8 LF on LF platform") << true << QStringLiteral("utf-8") << false << lf << lf
                                             << QStringLiteral("utf-8, no BOM, LF") << QStringList();
    QTest::newRow("only the utf-8 mark") << true << QStringLiteral("utf-8-sig") << true << QString() << lf
                                         << QStringLiteral("utf-8, with BOM, single line")
                                         << QStringList{QStringLiteral("byte-order mark removed")};
    QTest::newRow("CRLF file on LF platform") << true << QStringLiteral("utf-8") << false << crlf << lf
                                              << QStringLiteral("utf-8, no BOM, CRLF")
                                              << QStringList{QStringLiteral("CRLF → LF line endings")};
    QTest::newRow("LF file on CRLF platform") << true << QStringLiteral("utf-8") << false << lf << crlf
                                              << QStringLiteral("utf-8, no BOM, LF")
                                              << QStringList{QStringLiteral("LF → CRLF line endings")};
    QTest::newRow("CRLF file on CRLF platform") << true << QStringLiteral("utf-8") << false << crlf << crlf
                                                << QStringLiteral("utf-8, no BOM, CRLF") << QStringList();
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

    QCOMPARE(describe_source_format(has_path, encoding, had_bom, newline, native), description);
    QCOMPARE(pending_conversions(encoding, had_bom, newline, native), conversions);
    const QString notice = conversion_notice(conversions);
    if (conversions.isEmpty()) {
        QCOMPARE(notice, QString());
    } else {
        QCOMPARE(notice, QStringLiteral("Note: saving this file will convert it — ") + conversions.join(u"; "));
    }
}

void TestDecoding::native_newline_matches_platform()
{
#if defined(Q_OS_WIN)
    QCOMPARE(native_newline(), QStringLiteral("CRLF"));
#else
    QCOMPARE(native_newline(), QStringLiteral("LF"));
#endif
    QCOMPARE(conversion_notice({QStringLiteral("UTF-16 → UTF-8"), QStringLiteral("byte-order mark removed")}),
             QStringLiteral("Note: saving this file will convert it — UTF-16 → UTF-8; byte-order mark removed"));
}

// ---- robustness ----------------------------------------------------------------------------

void TestDecoding::robustness_random_bytes_round_trip()
{
    // Bytes drawn mostly from the interesting classes (ASCII, zero, continuation, leads, marks),
    // so that a fair share of them decodes under each decoder.
    QRandomGenerator rng(20260087);
    const auto pick = [&](std::initializer_list<int> values) {
        return char(values.begin()[rng.bounded(int(values.size()))]);
    };
    int decoded_count = 0;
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
        QVERIFY2(utf8.has_value() == !reference.hasError(), raw.toHex(' ').constData());
        if (utf8) {
            QCOMPARE(*utf8, reference_text);
        }

        const std::optional<DecodedText> decoded = decode_text_bytes(raw);
        if (!decoded) {
            continue;
        }
        ++decoded_count;
        QVERIFY2(reencodes_to(*decoded, raw),
                 qPrintable(QStringLiteral("%1 as %2").arg(QString::fromLatin1(raw.toHex(' ')),
                                                           decoded->encoding)));
        QString text = decoded->text;
        unify_newlines(text);
        QVERIFY(!text.contains(u'\r'));
    }
    // The generator must actually reach the decoders' success paths.
    QVERIFY2(decoded_count > 600, qPrintable(QString::number(decoded_count)));
}

void TestDecoding::nominal_random_text_round_trips()
{
    // Random well-formed text in every encoding decodes back to itself.
    QRandomGenerator rng(87);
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
                if (cp >= 0xD800 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                break;
            }
            cps.append(cp);
        }
        const QString text = from_code_points(cps);
        const QByteArray utf8 = text.toUtf8();

        QCOMPARE(decode_utf8_strict(utf8).value_or(QString()), text);
        QCOMPARE(decode_utf16_strict(encode_utf16(text, ByteOrder::LittleEndian)).value_or(QString()), text);
        QCOMPARE(decode_utf16_strict(encode_utf16(text, ByteOrder::BigEndian), ByteOrder::BigEndian)
                     .value_or(QString()),
                 text);
        QCOMPARE(decode_utf32_strict(encode_utf32(text, ByteOrder::LittleEndian)).value_or(QString()), text);
        QCOMPARE(decode_utf32_strict(encode_utf32(text, ByteOrder::BigEndian), ByteOrder::BigEndian)
                     .value_or(QString()),
                 text);

        const auto as_file = decode_text_bytes(utf8);
        QVERIFY(as_file.has_value());
        QCOMPARE(as_file->encoding, QStringLiteral("utf-8"));
        QCOMPARE(as_file->text, text);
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

QTEST_GUILESS_MAIN(TestDecoding)
#include "test_decoding.moc"
