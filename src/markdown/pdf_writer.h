// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <optional>

class QPaintDevice;
class QTextDocument;

namespace kavrel {

// Page set-up of every exported PDF: A4, margins in millimetres, and the resolution the
// document is laid out at (the printer's high-resolution mode).
inline constexpr double PDF_MARGIN_LEFT_MM = 15.0;
inline constexpr double PDF_MARGIN_TOP_MM = 20.0;
inline constexpr double PDF_MARGIN_RIGHT_MM = 15.0;
inline constexpr double PDF_MARGIN_BOTTOM_MM = 20.0;
inline constexpr int PDF_RESOLUTION_DPI = 1200;

// Prints `document` into a PDF file at `path` on A4 with the margins above, through the text
// document's own print operation (QTextDocument::print: its pagination, its inner margin and
// the page numbers at the bottom right). The pages are drawn on a cairo PDF surface and every
// text item is shaped again by Pango from its own characters, so the PDF's text layer gives
// back exactly the characters printed (Tamil clusters included), which Qt's own PDF engine
// does not. The file is replaced only when the whole PDF was written.
// Returns the failure's text, or none when the PDF was written. `document` is not changed.
// A heading never ends a page: one that the print layout would leave as the last line of a
// page, with what follows it on the next, starts the next page itself.
std::optional<QString> print_to_pdf(const QTextDocument& document, const QString& path);

// A copy of `document` in which every heading that printing on `device` would leave at the
// foot of a page breaks the page before it; none when no heading needs it.
std::optional<std::unique_ptr<QTextDocument>> keep_headings_with_next(const QTextDocument& document,
                                                                       QPaintDevice& device);

} // namespace kavrel
