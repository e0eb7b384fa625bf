// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settings_json.h"

#include <QFile>
#include <QString>

namespace kavrel::test {

// The JSON in a file (a settings file, a preset); a discarded value when unreadable or not JSON.
inline SettingsDict read_json(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return SettingsDict();
    return SettingsDict::parse(f.readAll().toStdString(), nullptr, false);
}

} // namespace kavrel::test
