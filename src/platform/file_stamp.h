// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>

namespace kavrel {

// What the file system says about one file, without reading it: the kind of thing it is, its
// identity (device and inode, or the volume serial number and file index on Windows), its
// size, and its modification and status-change times in nanoseconds since the epoch (the
// status-change time is 0 where the platform keeps none).
struct FileStamp {
    enum class Kind { Missing, Regular, Directory, Link, Other, Unknown };
    Kind kind = Kind::Missing;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of `path`. With `follow_links` false a symbolic link is described itself (kind
// Link); with it true the file it finally names is. Missing when nothing is there (a dangling
// link followed included), Unknown when the system refuses to say (a folder that cannot be
// searched). Never throws.
FileStamp stat_file_stamp(const std::filesystem::path& path, bool follow_links);

// The stamp of the file open on the C runtime descriptor `fd` (as QFile::handle gives), so
// that it describes exactly the file being read. Unknown when the system refuses to say.
FileStamp stat_open_file_stamp(int fd);

} // namespace kavrel
