// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/xdg_places.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace kavrel {
namespace {

// The variable's value when it is an absolute path; relative ones are invalid there.
QString absolute_variable(const QProcessEnvironment& environment, const QString& name)
{
    const QString value = environment.value(name);
    // A relative value such as "config" is dropped, not resolved. cleanPath removes ".." and
    // trailing slashes: "/tmp/x/../cfg/" becomes "/tmp/cfg".
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

} // namespace

XdgPlaces xdg_places(const QProcessEnvironment& environment, const QString& home)
{
    XdgPlaces places;
    places.config_home = absolute_variable(environment, QStringLiteral("XDG_CONFIG_HOME"));
    if (places.config_home.isEmpty())
        places.config_home = QDir::cleanPath(home + QStringLiteral("/.config"));
    places.data_home = absolute_variable(environment, QStringLiteral("XDG_DATA_HOME"));
    if (places.data_home.isEmpty())
        places.data_home = QDir::cleanPath(home + QStringLiteral("/.local/share"));

    const QString dirs = environment.value(QStringLiteral("XDG_DATA_DIRS"));
    // Only an unset or empty XDG_DATA_DIRS takes the defaults; a value whose entries are all empty
    // or relative, such as "::" or "share", leaves data_dirs empty.
    if (dirs.isEmpty()) {
        places.data_dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    } else {
        for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (QDir::isAbsolutePath(dir))
                places.data_dirs << QDir::cleanPath(dir);
        }
    }
    return places;
}

QString find_desktop_entry(const XdgPlaces& places, const QString& desktop_file)
{
    if (desktop_file.isEmpty())
        return {};
    // The data home is searched before the data folders, so a copy in the user's own folder
    // shadows a system one.
    QStringList folders{places.data_home};
    folders << places.data_dirs;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("applications/") + desktop_file);
        // isFile rejects a folder of that name and a path that does not exist.
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

} // namespace kavrel
