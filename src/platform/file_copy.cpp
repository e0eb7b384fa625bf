// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_copy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace kavrel {

bool copy_file_with_metadata(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    if (!info.isFile() || QFileInfo::exists(target))
        return false;
    const QDateTime modified = info.lastModified();
    const QDateTime accessed = info.lastRead();
    // QFile::copy carries the permission bits and never replaces an existing file.
    if (!QFile::copy(source, target))
        return false;
    QFile copy(target);
    if (!copy.open(QIODevice::ReadWrite)) {
        // The text is there; only the times could not be set.
        return true;
    }
    if (modified.isValid())
        copy.setFileTime(modified, QFileDevice::FileModificationTime);
    if (accessed.isValid())
        copy.setFileTime(accessed, QFileDevice::FileAccessTime);
    return true;
}

} // namespace kavrel
