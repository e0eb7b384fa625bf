// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

// Backslash escape sequences in the find and replace fields, so that a tab, a line break or
// any code point can be typed as text.

namespace kavrel {

// One sequence as the escape-sequence help lists it: what is typed and what it stands for.
struct EscapeSequence {
    const char* sequence;
    const char* description;
};

// The sequences in the order the help lists them.
inline constexpr std::array<EscapeSequence, 9> ESCAPE_SEQUENCES{{
    {"\\n", "newline"},
    {"\\r", "carriage return"},
    {"\\t", "tab"},
    {"\\f", "form feed"},
    {"\\v", "vertical tab"},
    {"\\0", "null character"},
    {"\\\\", "literal backslash"},
    {"\\xHH", "byte value (replace HH with two hex digits)"},
    {"\\u0000", "Unicode code point (replace digits with hex)"},
}};

// Writes a text so that it can stand in a field: each backslash doubled, then carriage return,
// line feed, tab, form feed and vertical tab as "\r", "\n", "\t", "\f", "\v". Every other
// character (NUL included) stays as it is. decode_special_sequences gives the text back.
QString encode_special_sequences(const QString& text);

// What a field's text stands for: every non-overlapping match of
// \\(x[0-9A-Fa-f]{2}|u[0-9A-Fa-f]{4}|[nrtfv0\\]), scanned left to right, becomes its character
// (U+0000..U+00FF for \xHH, U+0000..U+FFFF for \uHHHH). Replacements are not scanned again; a
// backslash that starts no sequence stays with what follows it.
QString decode_special_sequences(const QString& text);

} // namespace kavrel
