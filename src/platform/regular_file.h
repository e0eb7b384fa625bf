// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFile;

namespace kavrel {

// What became of reading a file through `read_regular_file`.
enum class RegularFileStatus {
    Ok,          // `bytes` holds the whole file
    Missing,     // nothing at the path (or a folder on the way is missing)
    NotRegular,  // a folder, FIFO, device, socket, or a final symbolic link that was refused
    TooLarge,    // larger than the limit given
    Unreadable,  // there, but it could not be opened or read (permissions, I/O error)
};

struct RegularFileRead {
    RegularFileStatus status = RegularFileStatus::Missing;
    QByteArray bytes;
    QString reason; // the operating system's reason when not Ok ("not a regular file", ...)
};

// Whether a final symbolic link in the path is followed. Files the program owns refuse one:
// a link planted where a settings or preset file belongs counts as damage, not as the file.
enum class FinalLink { Refuse, Follow };

// Reads `path` whole when it is a regular file of at most `max_bytes` bytes.
// The open never blocks (a FIFO or a device at the path cannot stall the caller), and every
// check is made on the opened file itself, so a path swapped between a check and the read
// cannot slip past. A file that grows past the limit while being read counts as TooLarge.
RegularFileRead read_regular_file(const QString& path, qint64 max_bytes, FinalLink link = FinalLink::Refuse);

// Whether `path` names a regular file (a final link refused or followed as `link` says).
// Never blocks and never opens anything that is not a regular file.
RegularFileStatus regular_file_status(const QString& path, FinalLink link = FinalLink::Refuse);

// Opens `path` for reading into `file` (unbuffered, closed by `file`) when it is a regular file,
// with the same guarantees as read_regular_file: the open never blocks and the check is made on
// the opened file. For readers that take a file in pieces. Ok when `file` is open; otherwise
// `reason` (when given) holds the operating system's reason or "not a regular file".
RegularFileStatus open_regular_file(QFile& file, const QString& path, FinalLink link, QString* reason = nullptr);

// Appends `bytes` in one write to the regular file `path`, creating it (owner-only access when
// the platform has such bits) when it is missing. A final link, a FIFO, a device or a folder at
// the path is never opened for writing or written through: the result is false then, as on any
// failure.
bool append_to_regular_file(const QString& path, QByteArrayView bytes);

// Makes room for a file the program owns at `path`: when something other than a regular file
// sits there (a link, a FIFO, a device, a socket), it is removed, so that what comes next
// (a lock file) is made as a regular file of our own rather than opening or following what was
// planted there. A folder is left alone. True when the path is now free or a regular file.
bool clear_non_regular_file(const QString& path);

} // namespace kavrel
