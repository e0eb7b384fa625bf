// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavrel {

// Turns every U+2029 PARAGRAPH SEPARATOR and U+2028 LINE SEPARATOR into a line feed and
// leaves every other character as it is.
QString separators_to_line_feeds(QString text);

// Turns every U+2029 PARAGRAPH SEPARATOR (how a selection's text marks a paragraph end) into a
// line feed; an empty text stays empty.
QString normalize_selected_text(QString text);

} // namespace kavrel
