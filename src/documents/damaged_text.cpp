// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/damaged_text.h"

#include "documents/atomic_write.h"
#include "documents/autosave_files.h"
#include "platform/file_error.h"

#include <QDir>
#include <QFile>

namespace kavrel {

QString damaged_text_warning(const QString& file_name, const DamageReport& damage, const QString& copy_folder)
{
    // A count of 1 reads "1 byte"; any other count, such as 3, reads "3 bytes".
    const QString count = damage.bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(damage.bytes);
    // The verb follows the same count: "is" for one byte, "are" otherwise.
    return QStringLiteral("%1 of \"%2\" could not be read as UTF-8 and %3 shown as \uFFFD. The first is at line %4, "
                          "column %5.\n\nSaving will replace them. Before the first save, Kavrel keeps the original "
                          "file, untouched, in:\n%6")
        .arg(count, file_name, damage.bytes == 1 ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(damage.first_line)
        .arg(damage.first_column)
        .arg(QDir::toNativeSeparators(copy_folder));
}

QString damaged_bytes_conversion(qsizetype bytes)
{
    // For example, 2 gives "2 unreadable bytes → U+FFFD".
    return bytes == 1 ? QStringLiteral("1 unreadable byte → U+FFFD")
                      : QStringLiteral("%1 unreadable bytes → U+FFFD").arg(bytes);
}

QString keep_damaged_original(const QString& source, const QString& document_path, const QString& folder,
                              const QDateTime& local_time)
{
    QFile file(source);
    // Only a permissions failure becomes PermissionDenied; every other open failure becomes Other,
    // with the source path attached.
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(file.error() == QFileDevice::PermissionsError ? FileError::Kind::PermissionDenied
                                                                      : FileError::Kind::Other,
                        file.errorString(), source);
    const QByteArray original = file.readAll();
    // Checked after readAll so that a failed read throws rather than saving a truncated copy.
    if (file.error() != QFileDevice::NoError)
        throw FileError(FileError::Kind::Other, file.errorString(), source);
    // The copy's name comes from the document's path and the time, not from `source`.
    const QString target =
        QDir::toNativeSeparators(QDir(folder).filePath(damaged_original_name(document_path, local_time)));
    // The file is written whole by replace_owned_file, and the path is returned with native
    // separators.
    replace_owned_file(target, original);
    return target;
}

} // namespace kavrel
