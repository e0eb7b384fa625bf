// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavrel {

// The class on the element around a highlighted code block; every highlighting rule is scoped to it.
inline constexpr const char* code_block_class = "codehilite";

// The two colour tables for highlighted code: "monokai" for dark pages, "default" for light ones.
enum class CodeStyle { Default, Monokai };

// The code as HTML, each token in a span whose class names its kind ("keyword", "string",
// "comment", ...), lines kept. Empty when the language is not known (by the fence's name or
// one of our aliases, case ignored), the highlighter is missing from this build, or it failed.
// Not thread-safe: call it from one thread only.
std::optional<QString> highlight_code(const QString& language, const QString& code);

// The CSS rules of a colour table, one a line, each scoped to `code_block_class`; empty when
// this build has no highlighter.
QString code_highlight_rules(CodeStyle style);

// The page with the tokens of its highlighted code blocks formatted in place: each token's
// span of a kind becomes the same colour, weight and slant written as <font color>, <b> and
// <i>, which the rich-text engine reads without matching any rule against the token. What the
// rules of `code_highlight_rules(style)` give those tokens, this gives them without the rules.
// Spans outside the code blocks, and of kinds the table does not know, stay as they are.
QString with_direct_token_formats(const QString& html, CodeStyle style);

} // namespace kavrel
