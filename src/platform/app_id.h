// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavrel {

// The application's reverse-domain identity on freedesktop.org desktops ("io.github.ostrevan.kavrel"
// unless the build names another through the CMake variable KAVREL_APP_ID).
QString app_id();

// The name of the program's desktop entry: the identity followed by ".desktop".
QString desktop_file_name();

} // namespace kavrel
