// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QProcessEnvironment;

namespace kavrel {

// The XDG base folders of one environment (freedesktop.org desktops): a variable that is unset,
// empty or not an absolute path counts as absent and gives way to the standard default.
struct XdgPlaces {
    QString config_home;   // $XDG_CONFIG_HOME, else <home>/.config
    QString data_home;     // $XDG_DATA_HOME, else <home>/.local/share
    QStringList data_dirs; // the absolute entries of $XDG_DATA_DIRS, else /usr/local/share and /usr/share
};

// The XDG folders that `environment` names, with `home` for the defaults under the home folder.
XdgPlaces xdg_places(const QProcessEnvironment& environment, const QString& home);

// The installed desktop entry `desktop_file` ("name.desktop"): the first regular file
// "applications/<desktop_file>" in the data home, then in each data folder in order, the way
// the desktop looks it up. Empty when none is installed.
QString find_desktop_entry(const XdgPlaces& places, const QString& desktop_file);

} // namespace kavrel
