// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/sandbox_access.h"

#include "platform/platform_integration.h"

#include <QDir>
#include <QFileInfo>

namespace kavrel {

bool _macos_is_sandboxed()
{
    return sandbox_platform().is_sandboxed();
}

QString _macos_real_home()
{
    return sandbox_platform().real_home();
}

bool _is_container_path(const QString& path)
{
    return QDir::fromNativeSeparators(path).contains(QStringView(_CONTAINER_PATH_MARKER));
}

QString _default_start_directory()
{
    if (!_macos_is_sandboxed())
        return QDir::homePath();
    const QString home = _macos_real_home();
    const QString documents = QDir(home).filePath(QStringLiteral("Documents"));
    return QFileInfo(documents).isDir() ? documents : home;
}

} // namespace kavrel
