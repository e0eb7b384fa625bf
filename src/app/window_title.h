// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace kavrel {

// "{name}{*}{ (open in another window)} - Kavrel": the name is the last component of the
// path, or "Untitled"; "*" while modified; the shared mark while another window owns the file.
QString window_title(const std::optional<QString>& path, bool modified, bool shared, bool damaged = false);

// "{name} (loading…) - Kavrel": the title while the file at `path` is still being read.
QString loading_window_title(const QString& path);

} // namespace kavrel
