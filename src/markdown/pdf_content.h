// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

class QFont;

namespace kavrel {

// The box-drawing rule under the file name of an exported text: 80 times U+2500.
inline constexpr int PDF_HEADER_RULE_LENGTH = 80;

// Where the export dialog starts: the document's file name with its extension replaced by
// ".pdf" ("Untitled.pdf" for an untitled document), inside `default_directory` (the name
// alone when that is empty).
QString suggested_pdf_path(const std::optional<QString>& document_path, const QString& default_directory);

// What the text export prints: for a document with a path, its file name, a line feed, the
// rule and two line feeds, then `text`; an untitled document's text alone.
QString text_pdf_content(const std::optional<QString>& document_path, const QString& text);

// One line of the fallback Markdown converter, as HTML: escaped, then the first of its rules
// that fits (headings by leading number signs, a rule, a list item, one kind of emphasis
// pairs, a paragraph, or a line break for a blank line).
QString fallback_markdown_line(const QString& line);

// The fallback converter's page: every line converted and joined without separators, in a
// body styled with `font`'s family and point size (12 when it has none) and the sizes of the
// first three heading levels.
QString fallback_markdown_html(const QString& markdown, const QFont& font);

} // namespace kavrel
