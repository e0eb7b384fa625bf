// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace kavrel {

// "{name}{*}{ (open in another window)}{ (changed on disk)} - Kavrel": the name is the last
// component of the path, or "Untitled"; "*" while modified; the shared mark while another
// window owns the file; the last mark while the window tells of a change another program made.
QString window_title(const std::optional<QString>& path, bool modified, bool shared, bool damaged = false,
                     bool changed_on_disk = false);

// "{name} (loading…) - Kavrel": the title while the file at `path` is still being read.
QString loading_window_title(const QString& path);

} // namespace kavrel
