// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_lock.h"

#include "platform/file_error.h"
#include "documents/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace kavrel {

QString document_lock_key(const QString& normalized_path)
{
    // toHex gives lowercase digits, two per byte, so the 16 characters kept are the digest's first
    // 8 bytes.
    const QByteArray digest = QCryptographicHash::hash(normalized_path.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16));
}

QString document_lock_file_path(const QString& app_data_dir, const QString& path, const QString& home,
                                const QString& working_dir)
{
    const std::optional<QString> normalized = normalize_path(path, home, working_dir);
    if (!normalized)
        throw FileError(FileError::Kind::Other, QStringLiteral("Invalid document path"), path);
    const QString folder = QDir(app_data_dir).filePath(DOCUMENT_LOCKS_DIR_NAME);
    // mkpath also succeeds when the folder already exists, so isDir confirms that what stands at
    // that path is a folder.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw FileError(FileError::Kind::Other, QStringLiteral("Could not create the lock folder"), folder);
    // For a key of 0123456789abcdef, this gives <app_data_dir>/locks/doc-0123456789abcdef.lock.
    return QDir(folder).filePath(QStringLiteral("doc-%1.lock").arg(document_lock_key(*normalized)));
}

QString document_open_elsewhere_text(const QString& name, std::optional<qint64> owner_pid)
{
    // With no known owner the process number is left out; with pid 4242 the phrase ends "(process
    // 4242)".
    const QString where = owner_pid ? QStringLiteral("another Kavrel window (process %1)").arg(*owner_pid)
                                    : QStringLiteral("another Kavrel window");
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside the file's name
    // is never substituted again.
    return QStringLiteral("%1 is already open in %2.\n\n"
                          "Auto-save is off in this window, so it cannot overwrite the other one in the background. "
                          "Your typing is still kept in a recovery copy on every auto-save tick.\n\n"
                          "Saving here yourself will still overwrite whatever the other window has written.")
        .arg(name, where);
}

} // namespace kavrel
