// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kavrel {

// The two file-system steps of the atomic write that differ between platforms. Both throw
// FileError (permission-denied or other, with the operating system's reason and the path)
// and never leave a descriptor or handle open.

// Creates `path` as a new file, failing rather than opening a file that already exists
// (returns false then, having touched nothing), writes all of `bytes`, forces them to the
// storage device and closes the file. When `permissions_from` names an existing regular file
// the new file takes its permission bits, so replacing a private file keeps it private.
// On any other failure throws; the partly written file may remain for the caller to remove.
bool write_new_file_synced(const QString& path, QByteArrayView bytes, const QString& permissions_from);

// Moves `source` over `target` in one step, replacing an existing `target` (rename on POSIX,
// a replacing move on Windows). On failure both files are as they were.
void replace_file(const QString& source, const QString& target);

// Opens the existing or new file `path` for writing, truncating it, writes all of `bytes`,
// forces them to the storage device and closes it. Not atomic: the sandboxed write's way
// round a file that Qt cannot open. Throws FileError on failure.
void write_file_in_place_synced(const QString& path, QByteArrayView bytes);

// Forces what was written through the open descriptor `fd` (a C runtime descriptor, as
// QFile::handle gives) to the storage device. The operating system's reason on failure.
std::optional<QString> sync_open_file(int fd);

} // namespace kavrel
