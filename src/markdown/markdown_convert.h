// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavrel {

// The position of the '>' that ends an HTML tag, looking from `from` up to `limit` and past
// quoted attribute values; `limit` when the tag does not end before it.
qsizetype html_tag_end(const QString& html, qsizetype from, qsizetype limit);

// Quotes and lists nested deeper than this many levels are flattened into the deepest level
// kept: their content is shown there, without further indentation.
inline constexpr int MARKDOWN_NESTING_LIMIT = 64;

// The HTML of a Markdown text (CommonMark with the GitHub extensions: tables, strikethrough,
// autolinks, tag filter, footnotes; raw HTML passes, the tag filter neutralising script,
// iframe and the like). Task-list markers stay as typed. Empty when this build has no
// converter.
std::optional<QString> markdown_to_html(const QString& markdown);

// Raw HTML without what the rich-text engine cannot draw: the tags it would read as a page's
// head (link, meta, base, head, title, style, script), after which it shows nothing more, go
// alone; drawings it cannot draw (svg, math) go with their content, or their opening tag alone
// when they are never closed. Everything else stays as it is.
QString without_undrawable_html(const QString& html);

// Whether this build has the converter.
bool markdown_converter_available();

} // namespace kavrel
