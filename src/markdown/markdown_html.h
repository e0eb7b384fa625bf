// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

#include <optional>

class QTextDocument;

namespace kavrel {

// The page for the preview (dark = the dark-mode decision for screen) or for the PDF (dark=false).
// Empty optional when no converter is available in this build.
// The program makes its pages on its Markdown render thread only (markdown_renderer.h): the
// code highlighter behind them is not thread-safe.
std::optional<QString> markdown_to_styled_html(const QString& markdown, const QFont& font, bool dark);

// Reads the page of markdown_to_styled_html into `document` (its default font included), as
// Qt's rich-text engine reads it quickest and with the same look. That engine applies the
// body's font again to every element for each of its ancestors, which is most of its time on
// a long page; here the font is the document's default font instead, the sizes and margins
// given in em are resolved against it, and the table cells' padding is the tables' cell
// padding. One difference is meant: the tokens of highlighted code keep the code block's
// monospace font, which the body's font would otherwise take from them.
// False, with the document untouched, when no converter is available in this build.
bool load_styled_markdown(QTextDocument& document, const QString& markdown, const QFont& font, bool dark);

// The two halves of load_styled_markdown, for a caller that may stop between them: the page's
// HTML as load_styled_markdown reads it (none without a converter), and the reading of it.
std::optional<QString> styled_markdown_page(const QString& markdown, const QFont& font, bool dark);
void read_styled_page(QTextDocument& document, const QString& page, const QFont& font);

// Task-list boxes: a list item whose text begins with "[ ]" gets "☐ ", one that begins with
// "[x]" or "[X]" gets "☑ " (the rich-text engine has no check-box input).
QString markdown_task_lists_to_symbols(const QString& html);

} // namespace kavrel
