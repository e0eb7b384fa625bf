// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace kavrel {

// The name of the folder of document locks inside the app data folder.
inline constexpr QLatin1String DOCUMENT_LOCKS_DIR_NAME{"locks"};

// The key of a document's lock: the first 16 characters of the lowercase hexadecimal SHA-256
// digest of the path's UTF-8 bytes. `normalized_path` must already be in normalised form, so
// that every spelling of one path that normalises alike gets one key.
QString document_lock_key(const QString& normalized_path);

// The lock file of the document at `path`: "<app_data_dir>/locks/doc-{key}.lock", the key taken
// from the path in normalised form (normalize_path with `home` and `working_dir`: separators
// unified, repeated separators and "." components dropped; "..", links and letter case kept).
// Creates the "locks" folder with missing parents. Throws FileError when the path cannot be
// formed or the folder cannot be created.
QString document_lock_file_path(const QString& app_data_dir, const QString& path, const QString& home,
                                const QString& working_dir);

// The "Already Open" warning's text for the document named `name`, held by the window of
// process `owner_pid` (none when unknown).
QString document_open_elsewhere_text(const QString& name, std::optional<qint64> owner_pid);

} // namespace kavrel
