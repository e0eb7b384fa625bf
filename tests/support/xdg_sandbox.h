// SPDX-License-Identifier: GPL-3.0-or-later
// A freedesktop.org desktop of its own for xdg-mime: the home, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CONFIG_DIRS and XDG_DATA_DIRS all inside one temporary folder, and no desktop session, so
// that xdg-mime takes its file-based way (mimeapps.list) and never sees the machine's choices.
#pragma once

#include "platform/xdg_places.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kavrel::test {

struct XdgSandbox {
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("home"));
    QString config_home = root.filePath(QStringLiteral("config"));
    QString data_home = root.filePath(QStringLiteral("data"));
    QString system_data = root.filePath(QStringLiteral("system-data"));
    QString system_config = root.filePath(QStringLiteral("system-config"));

    XdgSandbox()
    {
        for (const QString& folder : {home, config_home, data_home, system_data, system_config})
            QDir().mkpath(folder);
    }

    static bool has_xdg_mime() { return !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty(); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), data_home);
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), system_config);
        env.insert(QStringLiteral("XDG_DATA_DIRS"), system_data);
        return env;
    }

    XdgPlaces places() const { return xdg_places(environment(), home); }

    // Installs the desktop entry `file` in `<data folder>/applications`. xdg-mime names an
    // application only while its entry's program exists, so the entry starts `program`.
    QString install_entry(const QString& data_folder, const QString& file,
                          const QString& program = QStringLiteral("/bin/true")) const
    {
        const QString path = QDir(data_folder).filePath(QStringLiteral("applications/") + file);
        write_bytes(path, QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %F\nMimeType=text/markdown;\n")
                              .arg(file, program)
                              .toUtf8());
        return path;
    }

    // The user's mimeapps.list names `file` as the default application of `mime_type`.
    void choose_default(const QString& mime_type, const QString& file) const
    {
        write_bytes(mimeapps_list(), QStringLiteral("[Default Applications]\n%1=%2\n").arg(mime_type, file).toUtf8());
    }

    QString mimeapps_list() const { return QDir(config_home).filePath(QStringLiteral("mimeapps.list")); }

    // An executable shell script `name` in the sandbox, for a stand-in program.
    QString script(const QString& name, const QByteArray& body) const
    {
        const QString path = root.filePath(name);
        write_bytes(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
        return path;
    }
};

} // namespace kavrel::test
