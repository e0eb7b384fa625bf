// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavrel {

inline constexpr char16_t _CONTAINER_PATH_MARKER[] = u"/Library/Containers/";

// Whether the process runs inside the macOS App Sandbox; decided once per process.
bool _macos_is_sandboxed();

// The user's real home folder (inside the sandbox not the container's).
QString _macos_real_home();

// True when the path lies inside an app container.
bool _is_container_path(const QString& path);

// Where Open and Save As start on a first run: the home folder; inside the sandbox the real
// home's "Documents" when it is a folder, else the real home.
QString _default_start_directory();

} // namespace kavrel
