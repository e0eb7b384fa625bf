// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kavrel {

// What a click on a link in the rendered page does.
enum class PreviewLinkAction {
    Desktop,  // an http, https or mailto address: to the desktop's browser or mail program
    Anchor,   // "#id": the pane scrolls to that name
    Document, // a local .md, .markdown or .txt file: opened in Kavrel, in a new window
    Refuse,   // anything else (other schemes, other files): not followed
};

struct PreviewLink {
    PreviewLinkAction action = PreviewLinkAction::Refuse;
    // Desktop: the address; Anchor: the name; Document: the file's absolute, clean path;
    // Refuse: the link as written, for the message that names it.
    QString target;
};

// Sorts a link of a page whose Markdown document lies in `folder` (none for an untitled one);
// a relative link to a file is taken from that folder. Looks at the link alone: whether the
// file is there is for the caller to find out.
PreviewLink classify_preview_link(const QUrl& url, const std::optional<QString>& folder);

} // namespace kavrel
