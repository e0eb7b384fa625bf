// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace kavrel {

// The page for the preview (dark = the dark-mode decision for screen) or for the PDF (dark=false).
// Empty optional when no converter is available in this build.
// Call it from one thread at a time: the code highlighter behind it is not thread-safe.
std::optional<QString> markdown_to_styled_html(const QString& markdown, const QFont& font, bool dark);

// Task-list boxes: a list item whose text begins with "[ ]" gets "☐ ", one that begins with
// "[x]" or "[X]" gets "☑ " (the rich-text engine has no check-box input).
QString markdown_task_lists_to_symbols(const QString& html);

} // namespace kavrel
