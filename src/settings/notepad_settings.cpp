// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the settings store and the app data folder.
#include "app/notepad.h"

#include "documents/sandbox_access.h"
#include "settings/app_data.h"

#include <QDir>

namespace kavrel {

QString Notepad::_get_app_data_dir(const QString& home)
{
    return app_data_dir(home.isEmpty() ? QDir::homePath() : home, _macos_is_sandboxed());
}

} // namespace kavrel
