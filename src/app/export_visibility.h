// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace kavrel {

struct ExportVisibility {
    bool text = false;     // "Export Text to PDF…"
    bool markdown = false; // "Export Markdown to PDF…"
    bool operator==(const ExportVisibility&) const = default;
};

// Which export commands a document offers, by its extension in lower case: text export for
// ".txt" or none, Markdown export for ".md" or ".markdown", neither for anything else or an
// untitled document.
ExportVisibility export_visibility(const std::optional<QString>& path);

} // namespace kavrel
