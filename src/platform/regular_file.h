// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace kavrel
