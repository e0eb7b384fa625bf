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
// The program calls it from its Markdown render thread only; a call from another thread
// waits for the one running.
std::optional<QString> highlight_code(const QString& language, const QString& code);

// Recent results of highlight_code are kept up to this many bytes of text (key and result).
inline constexpr qsizetype CODE_HIGHLIGHT_CACHE_BYTES = 16 * 1024 * 1024;
// The bytes the kept results hold now.
qsizetype code_highlight_cache_bytes();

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
