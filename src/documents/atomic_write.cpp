// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/atomic_write.h"

#include "documents/decoding.h"
#include "documents/left_temporaries.h"
#include "platform/file_error.h"
#include "platform/file_replace.h"
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace kavrel {
namespace {

// The longest file name most file systems accept, in bytes.
constexpr qsizetype MAX_FILE_NAME_BYTES = 255;

// How often a fresh temporary name is drawn when the drawn one is taken.
constexpr int MAX_NAME_DRAWS = 64;

void make_folder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (!error)
        return;
    const bool denied = error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
    throw FileError(denied ? FileError::Kind::PermissionDenied : FileError::Kind::Other,
                    QStringLiteral("%1: %2").arg(QString::fromStdString(error.message()),
                                                 QDir::toNativeSeparators(folder)),
                    folder);
}

// A symbolic link is replaced through: the file it finally names gets the new text and the
// link stays a link. A dangling link is replaced itself.
QString resolve_link(const QString& target)
{
    const QFileInfo info(target);
    if (!info.isSymbolicLink())
        return target;
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? target : resolved;
}

} // namespace

QByteArray encode_text_for_disk(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (native_newline() == u"CRLF")
        bytes.replace("\n", "\r\n");
    return bytes;
}

QString atomic_temp_name(const QString& file_name, qint64 pid, quint32 random)
{
    const QString suffix = QStringLiteral(".%1.%2.tmp~").arg(pid).arg(random & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
    QString stem = file_name;
    while (!stem.isEmpty() && (stem + suffix).toUtf8().size() > MAX_FILE_NAME_BYTES) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + suffix;
}

bool atomic_write_text(const QString& target, const QString& text, const std::function<bool()>& should_commit)
{
    return atomic_write_bytes(target, encode_text_for_disk(text), should_commit);
}

namespace {

// The steps both atomic writes share, on `target` as it is to be replaced (a link already
// resolved or not); permission bits from `permissions_from` when that names a regular file.
bool write_then_replace(const QString& target, QByteArrayView bytes, const std::function<bool()>& should_commit,
                        const AtomicWriteSteps& steps, const QString& permissions_from)
{
    const auto write_new_synced = steps.write_new_synced ? steps.write_new_synced : &write_new_file_synced;
    const auto replace = steps.replace ? steps.replace : &replace_file;

    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    make_folder(folder.path());

    const qint64 pid = QCoreApplication::applicationPid();
    QString temp;
    for (int draw = 0;; ++draw) {
        if (draw == MAX_NAME_DRAWS) {
            throw FileError(FileError::Kind::Other,
                            QStringLiteral("No free temporary file name beside %1")
                                .arg(QDir::toNativeSeparators(target)),
                            target);
        }
        temp = folder.filePath(atomic_temp_name(info.fileName(), pid, QRandomGenerator::global()->generate()));
        try {
            if (write_new_synced(temp, bytes, permissions_from))
                break;
        } catch (...) {
            QFile::remove(temp);
            throw;
        }
    }

    try {
        if (should_commit && !should_commit()) {
            QFile::remove(temp);
            return false;
        }
        replace(temp, target);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // What killed writes of this same file left behind goes now; a failure here changes
    // nothing about the write that succeeded.
    try {
        remove_left_temporaries(target);
    } catch (...) {
    }
    return true;
}

} // namespace

bool atomic_write_bytes(const QString& target_path, QByteArrayView bytes, const std::function<bool()>& should_commit,
                        const AtomicWriteSteps& steps)
{
    const QString target = resolve_link(target_path);
    return write_then_replace(target, bytes, should_commit, steps, target);
}

bool replace_owned_file(const QString& target, QByteArrayView bytes, const std::function<bool()>& should_commit,
                        const AtomicWriteSteps& steps)
{
    // Looked at without following a link: only a regular file of our own lends its bits.
    const bool regular = regular_file_status(target, FinalLink::Refuse) == RegularFileStatus::Ok;
    return write_then_replace(target, bytes, should_commit, steps, regular ? target : QString());
}

bool replace_owned_file_text(const QString& target, const QString& text)
{
    return replace_owned_file(target, encode_text_for_disk(text));
}

} // namespace kavrel
