// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regular_file.h"

#include "platform/posix_io.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {

namespace {

// Maps an errno from open, stat or lstat onto the header's statuses; any error not listed, EACCES
// and EIO included, reads as Unreadable.
RegularFileStatus status_of_errno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return RegularFileStatus::Missing;
    case ELOOP:   // O_NOFOLLOW met a final symbolic link
    case EISDIR:
    case ENXIO:   // a socket, or a FIFO with no writer opened for writing
    case ENODEV:
        return RegularFileStatus::NotRegular;
    default:
        return RegularFileStatus::Unreadable;
    }
}

// NotRegular always carries the fixed text, whatever `error` holds (ELOOP, EISDIR, or 0 after
// fstat); every other status uses the system's message for `error`.
QString reason_of(RegularFileStatus status, int error)
{
    if (status == RegularFileStatus::NotRegular)
        return QStringLiteral("not a regular file");
    return QString::fromLocal8Bit(std::strerror(error));
}

// The descriptor of `path` opened for reading without blocking, or -1 with errno set.
int open_without_blocking(const QString& path, FinalLink link)
{
    // O_NONBLOCK keeps a FIFO without a writer or a slow device from stalling the open; O_NOCTTY
    // stops a terminal from becoming the controlling terminal; O_CLOEXEC keeps the descriptor out
    // of child processes.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (link == FinalLink::Refuse)
        flags |= O_NOFOLLOW;
    const QByteArray native = QFile::encodeName(path);
    int fd;
    // An open interrupted by a signal is simply retried.
    do
        fd = ::open(native.constData(), flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes the descriptor when it leaves scope, so every early return releases it; -1 from a failed
// open is left alone.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

RegularFileRead read_regular_file(const QString& path, qint64 max_bytes, FinalLink link)
{
    RegularFileRead result;
    // An empty path reads as Missing with an empty reason, the defaults of result.
    if (path.isEmpty())
        return result;
    // Look before opening, so that a device is never opened at all (opening some has effects
    // of its own); the opened file is then checked again, in case the path changed meanwhile.
    const RegularFileStatus looked = regular_file_status(path, link);
    if (looked != RegularFileStatus::Ok) {
        result.status = looked;
        // errno is the one left by regular_file_status's lstat or stat; for NotRegular reason_of
        // ignores it anyway.
        result.reason = reason_of(looked, errno);
        return result;
    }
    const Descriptor file{open_without_blocking(path, link)};
    if (file.fd < 0) {
        // errno is saved before anything else can overwrite it.
        const int error = errno;
        result.status = status_of_errno(error);
        result.reason = reason_of(result.status, error);
        return result;
    }
    struct stat st {};
    // fstat judges the opened file itself, so a path replaced after regular_file_status is still
    // caught here.
    if (::fstat(file.fd, &st) != 0) {
        result.status = RegularFileStatus::Unreadable;
        result.reason = reason_of(result.status, errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = RegularFileStatus::NotRegular;
        result.reason = reason_of(result.status, 0);
        return result;
    }
    if (st.st_size > max_bytes) {
        result.status = RegularFileStatus::TooLarge;
        result.reason = QStringLiteral("larger than %1 bytes").arg(max_bytes);
        return result;
    }
    // Read to one byte past the limit, so a file that grew since fstat is caught.
    const qint64 capacity = max_bytes < std::numeric_limits<qint64>::max() ? max_bytes + 1 : max_bytes;
    QByteArray bytes;
    // The first buffer is one byte larger than fstat's size, so an unchanged file leaves it short
    // and the next read returns 0 with no resize: st_size 40 and limit 100 give 41 bytes, of which
    // 40 fill.
    bytes.resize(static_cast<qsizetype>(std::min<qint64>(capacity, st.st_size + 1)));
    qint64 filled = 0;
    for (;;) {
        // Once full, stop at capacity, which leaves filled past the limit for the check below;
        // otherwise grow.
        if (filled == bytes.size()) {
            if (bytes.size() >= capacity)
                break;
            // Doubling plus 4096, capped at capacity: with limit 100 a full 41-byte buffer grows
            // to 101, not 4178.
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(capacity, qint64(bytes.size()) * 2 + 4096)));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.status = RegularFileStatus::Unreadable;
            result.reason = reason_of(result.status, errno);
            return result;
        }
        // A read of 0 bytes is end of file.
        if (got == 0)
            break;
        filled += got;
    }
    // Only a file that grew since fstat gets here: with limit 100, a 101st byte read makes filled
    // 101.
    if (filled > max_bytes) {
        result.status = RegularFileStatus::TooLarge;
        result.reason = QStringLiteral("larger than %1 bytes").arg(max_bytes);
        return result;
    }
    // A file that shrank since fstat yields fewer bytes, not an error.
    bytes.resize(static_cast<qsizetype>(filled));
    result.status = RegularFileStatus::Ok;
    result.bytes = std::move(bytes);
    return result;
}

RegularFileStatus open_regular_file(QFile& file, const QString& path, FinalLink link, QString* reason)
{
    const auto fail = [reason](RegularFileStatus status, int error) {
        if (reason)
            *reason = reason_of(status, error);
        return status;
    };
    if (path.isEmpty())
        return fail(RegularFileStatus::Missing, ENOENT);
    const RegularFileStatus looked = regular_file_status(path, link);
    if (looked != RegularFileStatus::Ok)
        return fail(looked, errno);
    const int fd = open_without_blocking(path, link);
    if (fd < 0) {
        const int error = errno;
        return fail(status_of_errno(error), error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved before close can change it.
        const int error = errno;
        ::close(fd);
        return fail(RegularFileStatus::Unreadable, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(RegularFileStatus::NotRegular, 0);
    }
    // Reads from a regular file never wait anyway; the descriptor reads as usual without the flag.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle hands the descriptor to `file`, which closes it from then on; when the open
    // fails the code closes it itself.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (reason)
            *reason = file.errorString();
        return RegularFileStatus::Unreadable;
    }
    return RegularFileStatus::Ok;
}

bool append_to_regular_file(const QString& path, QByteArrayView bytes)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    // O_CREAT with 0600 makes a new file owner-only (the umask can only narrow it); O_NOFOLLOW
    // refuses a final link; O_NONBLOCK makes a FIFO without a reader fail rather than wait;
    // O_APPEND puts each write at the current end.
    do
        fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                    0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const Descriptor file{fd};
    struct stat st {};
    // A device or other non-regular file that did open is caught here, before any byte is written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return write_all(fd, bytes);
}

bool clear_non_regular_file(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // lstat examines a link itself rather than its target.
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode))
        return true;
    if (S_ISDIR(st.st_mode))
        return false;
    // ENOENT after unlink means the entry went away meanwhile, so the path is still free.
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

RegularFileStatus regular_file_status(const QString& path, FinalLink link)
{
    if (path.isEmpty())
        return RegularFileStatus::Missing;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // Refuse uses lstat, so a final link is seen as a link, not a regular file, and reads as
    // NotRegular; Follow uses stat and judges the target.
    const int rc = link == FinalLink::Refuse ? ::lstat(native.constData(), &st) : ::stat(native.constData(), &st);
    if (rc != 0)
        return status_of_errno(errno);
    return S_ISREG(st.st_mode) ? RegularFileStatus::Ok : RegularFileStatus::NotRegular;
}

} // namespace kavrel
