// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace kavrel {

// A leading "~" (alone or before a separator) replaced by `home`; any other path unchanged.
QString expand_user(const QString& path, const QString& home);

// The path with "~" expanded, made absolute against `working_dir`, separators unified to the
// platform's, repeated separators and "." components removed and no trailing separator.
// ".." components, symbolic links and letter case are left as they are, so the result names
// the same file the user gave. None when the text cannot be a path (empty, or holding NUL).
std::optional<QString> normalize_path(const QString& path, const QString& home, const QString& working_dir);

} // namespace kavrel
