// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavrel {

// Turns every U+2029 PARAGRAPH SEPARATOR and U+2028 LINE SEPARATOR into a line feed and
// leaves every other character as it is.
QString separators_to_line_feeds(QString text);

} // namespace kavrel
