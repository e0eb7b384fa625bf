// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_replace.h"

#include "platform/file_error.h"
#include "platform/posix_io.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kavrel {
namespace {

FileError error_from_errno(int error, const QString& path)
{
    const bool denied = error == EACCES || error == EPERM;
    const QString reason = QString::fromStdString(std::generic_category().message(error));
    return FileError(denied ? FileError::Kind::PermissionDenied : FileError::Kind::Other,
                     QStringLiteral("%1: %2").arg(reason, QDir::toNativeSeparators(path)), path);
}

// Forces the file's data to the device. On macOS plain fsync only reaches the drive's
// cache; F_FULLFSYNC asks the drive to flush, and is not supported by every file system.
int sync_descriptor(int fd)
{
#if defined(F_FULLFSYNC)
    if (fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return fsync(fd);
}

// Writes all of `bytes` to the open `fd`, forces them to the device and closes it; the
// descriptor is closed on failure too.
void write_sync_close(int fd, QByteArrayView bytes, const QString& path)
{
    auto fail = [&](int error) {
        ::close(fd);
        throw error_from_errno(error, path);
    };
    if (!write_all(fd, bytes))
        fail(errno);
    if (sync_descriptor(fd) != 0)
        fail(errno);
    if (::close(fd) != 0 && errno != EINTR)
        throw error_from_errno(errno, path);
}

} // namespace

bool write_new_file_synced(const QString& path, QByteArrayView bytes, const QString& permissions_from)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw error_from_errno(errno, path);
    }

    struct stat old_file {};
    if (!permissions_from.isEmpty() && ::stat(QFile::encodeName(permissions_from).constData(), &old_file) == 0
        && S_ISREG(old_file.st_mode)) {
        // Best effort: a file we may not re-mode still holds the right text.
        (void)::fchmod(fd, old_file.st_mode & 0777);
    }

    write_sync_close(fd, bytes, path);
    return true;
}

void write_file_in_place_synced(const QString& path, QByteArrayView bytes)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw error_from_errno(errno, path);
    write_sync_close(fd, bytes, path);
}

std::optional<QString> sync_open_file(int fd)
{
    if (sync_descriptor(fd) == 0)
        return std::nullopt;
    return QString::fromStdString(std::generic_category().message(errno));
}

void replace_file(const QString& source, const QString& target)
{
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        throw error_from_errno(errno, target);
}

} // namespace kavrel
