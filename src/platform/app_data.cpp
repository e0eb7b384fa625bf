// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/app_data.h"

#include "platform/file_copy.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kavrel {
namespace {

// Whether two existing folders are one (as the two spellings are on a case-insensitive
// file system).
bool same_folder(const QString& a, const QString& b)
{
    // Any error from the comparison counts as two different folders, so an unreadable or missing
    // path never suppresses the copy.
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                                  std::filesystem::path(b.toStdU16String()), error);
    return !error && same;
}

} // namespace

QStringList app_data_carried_files()
{
    return {QStringLiteral("writer_mode.json"), QStringLiteral("techie_mode.json")};
}

QString app_data_dir(const QString& home, bool sandboxed)
{
    const QDir home_dir(home);
    // This path is the live folder outside the sandbox and the old folder inside it.
    const QString documents_kavrel = home_dir.filePath(QStringLiteral("Documents/") + APP_DATA_DIR_NAME);
    const QString folder = sandboxed
        ? home_dir.filePath(QStringLiteral("Library/Application Support/") + APP_DATA_DIR_NAME)
        : documents_kavrel;
    const QString old_folder =
        sandboxed ? documents_kavrel : home_dir.filePath(QStringLiteral("Documents/") + LEGACY_APP_DATA_DIR_NAME);

    // The native form is built before mkpath, so the same path is returned whether or not the
    // folder could be created.
    const QString native = QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(folder))
        return native;

    // On a case-insensitive file system "kavrel" and "Kavrel" are one folder, so there is nothing
    // to carry over.
    if (QFileInfo(old_folder).isDir() && !same_folder(old_folder, folder)) {
        for (const QString& name : app_data_carried_files()) {
            const QString source = QDir(old_folder).filePath(name);
            const QString target = QDir(folder).filePath(name);
            // An existing file in the new folder is never overwritten. A failed copy is not
            // reported, and the copy is tried again on the next call.
            if (QFileInfo(source).isFile() && !QFileInfo::exists(target))
                copy_file_with_metadata(source, target);
        }
    }
    return native;
}

} // namespace kavrel
