// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace kavrel {

// Where a file read as UTF-8 had bytes that are no UTF-8, so the window can warn before a save
// writes U+FFFD in their place. Offsets count bytes from the start of the file, byte-order mark
// included; the line and column are where the first U+FFFD stands in the decoded text, both
// 1-based, lines ending at LF, CR LF or a lone CR, columns counted in UTF-16 units.
struct DamageReport {
    qsizetype sequences = 0; // damaged sequences, each shown as one U+FFFD
    qsizetype bytes = 0;     // bytes that could not be read, over all of them
    qsizetype first_offset = 0;
    qsizetype first_line = 1;
    qsizetype first_column = 1;
};

// What the opener learnt from a file's bytes: the text, the name of the decoder that produced it
// ("utf-8", "utf-8-sig", "utf-16" or "utf-32") and whether the file began with a byte-order mark.
// `damage` is set only for UTF-8 read past damaged bytes; every other reading is exact.
struct DecodedText {
    QString text;
    QString encoding;
    bool had_bom = false;
    std::optional<DamageReport> damage = std::nullopt;
};

// Byte order assumed for UTF-16/UTF-32 input that carries no byte-order mark.
enum class ByteOrder { LittleEndian, BigEndian };

// Strict decoders: each returns std::nullopt on any malformed input and never substitutes a
// replacement character, so whatever they return re-encodes to the same bytes.

// RFC 3629 UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF, no truncated
// or stray sequence. A leading EF BB BF is not special here: it decodes to U+FEFF.
std::optional<QString> decode_utf8_strict(QByteArrayView bytes);

// UTF-16: a leading FF FE selects little-endian and FE FF big-endian, and the mark is dropped;
// without a mark `unmarked` applies. Fails on an odd byte count or an unpaired surrogate.
std::optional<QString> decode_utf16_strict(QByteArrayView bytes,
                                           ByteOrder unmarked = ByteOrder::LittleEndian);

// UTF-32: a leading FF FE 00 00 selects little-endian and 00 00 FE FF big-endian, and the mark is
// dropped; without a mark `unmarked` applies. Fails when the byte count is not a multiple of 4, or
// on a value above U+10FFFF or in the surrogate range.
std::optional<QString> decode_utf32_strict(QByteArrayView bytes,
                                           ByteOrder unmarked = ByteOrder::LittleEndian);

// One damaged sequence of a UTF-8 input: `byte_length` bytes from `byte_offset` that are no
// UTF-8, shown as the U+FFFD at `text_position` of the decoded text.
struct Replacement {
    qsizetype byte_offset = 0;
    qsizetype byte_length = 0;
    qsizetype text_position = 0;
};

// UTF-8 read past its damage: the text with one U+FFFD per damaged sequence, and where each went.
// `cut_at_end` is true when the input ends inside a character, which is then the last replacement.
struct Utf8Repair {
    QString text;
    std::vector<Replacement> replacements;
    bool cut_at_end = false;
};

// The lenient decoder, for input that decode_utf8_strict refused. Whatever the strict decoder
// accepts decodes here to the same text; any other byte run is replaced by U+FFFD one maximal
// subpart at a time: a lead byte and as many of the continuation bytes it allows as follow it
// become one U+FFFD, and a byte that cannot begin a sequence (80..BF, C0, C1, F5..FF) becomes one
// on its own. So ED A0 80 (an encoded surrogate) gives three, E0 AE followed by a space one.
Utf8Repair decode_utf8_lenient(QByteArrayView bytes);

// Whether a damaged UTF-8 reading of `byte_count` bytes is still believed to be UTF-8 text. The
// damage is counted in places: replacements less than four bytes apart make one place, since a
// single stray byte spoils at most the character it interrupts and the continuation bytes it
// orphans (ED A0 80, an encoded surrogate, is one place too). The reading holds when
//   - there is at most one damaged place per 128 bytes of input, and one is always allowed;
//   - no more than a quarter of the input is unreadable;
//   - the text has no U+0000, and any other control character (C0, DEL or C1) than tab, line
//     feed, vertical tab, form feed, carriage return and escape counts as one more damaged place.
// A character cut by the end of the input is left out of both counts. Legacy 8-bit text, with an
// accented letter every few dozen bytes, is refused, and so is binary data: random bytes are
// about half damage, and NULs and controls give away even the binary data that is mostly ASCII.
bool is_plausible_damaged_utf8(const Utf8Repair& repair, qsizetype byte_count);

// Whether an unmarked UTF-16 or UTF-32 reading looks like text. It holds when
//   - every character is assigned in Qt's Unicode tables, and none is private-use, an unpaired
//     surrogate or a noncharacter;
//   - its letters come from at most eight scripts, and at most two of those make up a sixteenth
//     or more of the letters each: Tamil with English, or Chinese with English, and a stray Greek
//     letter. Han, Hiragana, Katakana and Bopomofo count as one script; common and inherited
//     characters (punctuation, digits, symbols, combining marks) as none;
//   - control characters other than tab, line feed, vertical tab, form feed and carriage return,
//     and format characters other than the soft hyphen, the zero-width characters, the direction
//     marks, the word joiner and U+FEFF, make up at most one unit in 64.
// Tamil UTF-8 read as UTF-16 fails at once: its E0 lead bytes pair up into private-use units and
// Hangul syllables. English read as UTF-16 is mostly Han, but pairs letters with spaces into
// unassigned points and bidirectional controls of U+2000..U+207F.
bool is_believable_wide_text(QStringView text);

// Recognises and decodes a whole file. A byte-order mark decides the decoder outright; after
// EF BB BF the damaged UTF-8 reading of step 4 may still apply. Without a mark, in this order:
//   1. Strict UTF-8. A reading that contains U+0000 is only kept as a fallback: a wide reading
//      free of U+0000 replaces it when the bytes show the wide-ASCII zero pattern (see
//      has_wide_ascii_nul_pattern); unmarked wide text whose non-zero bytes sit in the last lane
//      of each unit is big-endian ASCII-range text and is decoded so.
//   2. When strict UTF-8 failed: UTF-8 whose only fault is a last character cut by the end of
//      the file, unless it holds controls that is_plausible_damaged_utf8 refuses. It comes before
//      the wide readings because a few bytes of it may pass for wide text, while wide text that
//      reads as whole UTF-8 characters up to its very end is rare.
//   3. Then a believable wide reading, UTF-16 before UTF-32: one that passes the lane test, or
//      one that is_believable_wide_text accepts in the byte order whose high byte position takes
//      fewer distinct values (little-endian on a tie), a text's characters gathering in few
//      256-character blocks. A UTF-16 reading is not believed when most of its units are two
//      ASCII text bytes: that is 8-bit text paired up. A wide reading with U+0000 again only
//      serves as a fallback. The byte counts look at the first MiB only.
//   4. Damaged UTF-8 that is_plausible_damaged_utf8 accepts; `damage` then says where it is.
// Returns std::nullopt when none of these accepts the bytes. bench/decode_confusion measures
// these rules over files made from the generated benchmark text.
std::optional<DecodedText> decode_text_bytes(QByteArrayView raw);

// The lane test: true when `raw` holds at least two units of `width` bytes, its length is a
// multiple of `width`, and there is one byte position k in the unit (a lane) such that every
// byte outside lane k is zero. Little-endian ASCII in UTF-16 has its non-zero bytes in lane 0,
// big-endian in lane 1; UTF-32 in lanes 0 or 3.
bool has_wide_ascii_nul_pattern(QByteArrayView raw, int width);

// The lane that passes the lane test, the lowest one when several do (all bytes zero);
// -1 when has_wide_ascii_nul_pattern is false.
int wide_ascii_nul_lane(QByteArrayView raw, int width);

// The line ends of a text by kind; a CR LF pair counts once, as CR LF only.
struct NewlineCounts {
    qsizetype crlf = 0;
    qsizetype cr = 0;
    qsizetype lf = 0;
    NewlineCounts& operator+=(const NewlineCounts& other)
    {
        crlf += other.crlf;
        cr += other.cr;
        lf += other.lf;
        return *this;
    }
};
NewlineCounts count_newlines(QStringView text);
// The dominant style of those counts, as detect_newline_style gives it.
QString newline_style(const NewlineCounts& counts);

// The dominant line-ending style of a text: "" when it has no CR or LF, otherwise "CRLF", "LF"
// or "CR" by count, ties going to CRLF first and LF second. Only CR and LF count.
QString detect_newline_style(QStringView text);

// Rewrites every CR LF pair and then every lone CR as LF, in place and in one pass. A text
// without CR is left untouched (not even detached from its other copies).
void unify_newlines(QString& text);

// The platform's own line-ending style: "CRLF" on Windows, "LF" elsewhere.
QString native_newline();

// The document format state in words, as Debug Info shows it: the untitled form names what a
// save will write; otherwise "{encoding}, {with BOM|no BOM}, {newline or single line}".
QString describe_source_format(bool has_path, const QString& encoding, bool had_bom,
                               const QString& newline, const QString& native_newline);

// What a save (UTF-8, no byte-order mark, native line endings) will change about a file opened
// in the given format, in the order: encoding, byte-order mark, line endings. Empty when nothing.
QStringList pending_conversions(const QString& encoding, bool had_bom, const QString& newline,
                                const QString& native_newline);

// The status-bar notice for a list of pending conversions, or "" when the list is empty.
QString conversion_notice(const QStringList& conversions);

} // namespace kavrel
