// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_stamp.h"

#include <cerrno>
#include <sys/stat.h>

namespace kavrel {
namespace {

std::int64_t nanoseconds(const struct timespec& t)
{
    // Whole seconds scaled to nanoseconds plus the fraction: 2 s and 500 ns give 2000000500. A
    // signed 64-bit count holds about 292 years either side of the epoch.
    return std::int64_t(t.tv_sec) * 1000000000 + std::int64_t(t.tv_nsec);
}

FileStamp from_stat(const struct stat& st)
{
    FileStamp stamp;
    // A link can only be seen here through lstat; stat and fstat describe the file it names.
    if (S_ISREG(st.st_mode))
        stamp.kind = FileStamp::Kind::Regular;
    else if (S_ISDIR(st.st_mode))
        stamp.kind = FileStamp::Kind::Directory;
    else if (S_ISLNK(st.st_mode))
        stamp.kind = FileStamp::Kind::Link;
    else
        stamp.kind = FileStamp::Kind::Other;
    stamp.device = std::uint64_t(st.st_dev);
    stamp.inode = std::uint64_t(st.st_ino);
    stamp.size = std::int64_t(st.st_size);
#if defined(__APPLE__)
    stamp.modified_ns = nanoseconds(st.st_mtimespec);
    stamp.changed_ns = nanoseconds(st.st_ctimespec);
#else
    stamp.modified_ns = nanoseconds(st.st_mtim);
    stamp.changed_ns = nanoseconds(st.st_ctim);
#endif
    return stamp;
}

} // namespace

FileStamp stat_file_stamp(const std::filesystem::path& path, bool follow_links)
{
    struct stat st {};
    const int result = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (result != 0) {
        FileStamp stamp;
        // ENOTDIR, where a component of the path is not a folder, means nothing can be there, so
        // it counts as Missing like ENOENT; any other error, EACCES included, is Unknown.
        stamp.kind = (errno == ENOENT || errno == ENOTDIR) ? FileStamp::Kind::Missing : FileStamp::Kind::Unknown;
        return stamp;
    }
    return from_stat(st);
}

FileStamp stat_open_file_stamp(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        FileStamp stamp;
        stamp.kind = FileStamp::Kind::Unknown;
        return stamp;
    }
    return from_stat(st);
}

} // namespace kavrel
