// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavrel {

// The HTML of a Markdown text (CommonMark with the GitHub extensions: tables, strikethrough,
// autolinks, tag filter, footnotes; raw HTML passes, the tag filter neutralising script,
// iframe and the like). Task-list markers stay as typed. Empty when this build has no
// converter.
std::optional<QString> markdown_to_html(const QString& markdown);

} // namespace kavrel
