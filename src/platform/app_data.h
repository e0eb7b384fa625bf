// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace kavrel {

// Folder names of the app data folder under the user's Documents, current and earlier.
inline constexpr QLatin1String APP_DATA_DIR_NAME{"Kavrel"};
inline constexpr QLatin1String LEGACY_APP_DATA_DIR_NAME{"kavrel"};

// The preset files carried over from the old app data folder.
QStringList app_data_carried_files();

// The per-user folder for presets, recovery and failure copies and document locks:
// "<home>/Documents/Kavrel", or inside the macOS App Sandbox "<home>/Library/Application
// Support/Kavrel" (where <home> is the container's home). Computed on every call: the folder
// is created with missing parents when possible, and the preset files of the old folder
// ("<home>/Documents/kavrel", or in the sandbox "<home>/Documents/Kavrel") are copied in
// when the new folder lacks them. Nothing is moved or deleted; the folder's path is returned
// even when it could not be created. Never throws.
QString app_data_dir(const QString& home, bool sandboxed);

} // namespace kavrel
