// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>

namespace kavrel {

// Windows has no FIFOs or device nodes among ordinary paths; a reparse point (link or junction)
// is what a final link means there, and QFileInfo tells it without opening the target.
RegularFileStatus regular_file_status(const QString& path, FinalLink link)
{
    if (path.isEmpty())
        return RegularFileStatus::Missing;
    const QFileInfo info(path);
    // The link test comes before exists(), which follows links: a link to a missing target is
    // NotRegular, not Missing.
    if (link == FinalLink::Refuse && (info.isSymLink() || info.isJunction()))
        return RegularFileStatus::NotRegular;
    if (!info.exists())
        return RegularFileStatus::Missing;
    // A folder, or anything else that is not a file, is NotRegular.
    return info.isFile() ? RegularFileStatus::Ok : RegularFileStatus::NotRegular;
}

RegularFileStatus open_regular_file(QFile& file, const QString& path, FinalLink link, QString* reason)
{
    const RegularFileStatus status = regular_file_status(path, link);
    if (status != RegularFileStatus::Ok) {
        // A Missing or Unreadable result leaves `reason` as it was.
        if (reason && status == RegularFileStatus::NotRegular)
            *reason = QStringLiteral("not a regular file");
        return status;
    }
    // This overload opens the name `file` already carries, so the caller must have given `file`
    // the same path beforehand.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (reason)
            *reason = file.errorString();
        return RegularFileStatus::Unreadable;
    }
    return RegularFileStatus::Ok;
}

bool append_to_regular_file(const QString& path, QByteArrayView bytes)
{
    const RegularFileStatus status = regular_file_status(path, FinalLink::Refuse);
    // Missing is allowed so the file can be created; a link, junction or folder refuses the write.
    if (status != RegularFileStatus::Ok && status != RegularFileStatus::Missing)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // True only when every byte was written.
    return file.write(bytes.data(), bytes.size()) == bytes.size();
}

bool clear_non_regular_file(const QString& path)
{
    const QFileInfo info(path);
    // A link or junction is removed; a failed remove still counts when nothing is found at the
    // path afterwards.
    if (info.isSymLink() || info.isJunction())
        return QFile::remove(path) || !QFileInfo::exists(path);
    // A folder gives false; a missing path or a regular file gives true.
    return !info.exists() || info.isFile();
}

RegularFileRead read_regular_file(const QString& path, qint64 max_bytes, FinalLink link)
{
    RegularFileRead result;
    result.status = regular_file_status(path, link);
    if (result.status != RegularFileStatus::Ok) {
        // Only NotRegular gets a reason here; Missing leaves it empty.
        if (result.status == RegularFileStatus::NotRegular)
            result.reason = QStringLiteral("not a regular file");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = RegularFileStatus::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    // A file already over the limit is refused before any byte is read.
    if (file.size() > max_bytes) {
        result.status = RegularFileStatus::TooLarge;
        result.reason = QStringLiteral("larger than %1 bytes").arg(max_bytes);
        return result;
    }
    // Asking for one byte past the limit catches a file that grew since size(): with limit 100, a
    // 101st byte makes bytes.size() 101, hence TooLarge.
    QByteArray bytes = file.read(max_bytes + 1);
    // The error check tells a failed read from a short one, since both return fewer bytes.
    if (file.error() != QFileDevice::NoError) {
        result.status = RegularFileStatus::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    if (bytes.size() > max_bytes) {
        result.status = RegularFileStatus::TooLarge;
        result.reason = QStringLiteral("larger than %1 bytes").arg(max_bytes);
        return result;
    }
    // status is still the Ok set by the check above.
    result.bytes = std::move(bytes);
    return result;
}

} // namespace kavrel
