// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kavrel {

// What the opener learnt from a file's bytes: the text, the name of the decoder that produced it
// ("utf-8", "utf-8-sig", "utf-16" or "utf-32") and whether the file began with a byte-order mark.
struct DecodedText {
    QString text;
    QString encoding;
    bool had_bom = false;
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

// Recognises and decodes a whole file. A byte-order mark decides the decoder outright; otherwise
// "utf-8", "utf-16" and "utf-32" are tried in turn. A reading that contains U+0000 is only kept
// as a fallback: a later wide reading free of U+0000 replaces it when the bytes show the
// wide-ASCII zero pattern (see has_wide_ascii_nul_pattern). Unmarked wide text whose non-zero
// bytes sit in the last lane of each unit is big-endian ASCII-range text and is decoded so.
// Returns std::nullopt when no decoder accepts the bytes.
std::optional<DecodedText> decode_text_bytes(QByteArrayView raw);

// The lane test: true when `raw` holds at least two units of `width` bytes, its length is a
// multiple of `width`, and there is one byte position k in the unit (a lane) such that every
// byte outside lane k is zero. Little-endian ASCII in UTF-16 has its non-zero bytes in lane 0,
// big-endian in lane 1; UTF-32 in lanes 0 or 3.
bool has_wide_ascii_nul_pattern(QByteArrayView raw, int width);

// The lane that passes the lane test, the lowest one when several do (all bytes zero);
// -1 when has_wide_ascii_nul_pattern is false.
int wide_ascii_nul_lane(QByteArrayView raw, int width);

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
