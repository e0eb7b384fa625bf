// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/export_visibility.h"

#include <QDir>
#include <QFileInfo>

namespace kavrel {

ExportVisibility export_visibility(const std::optional<QString>& path)
{
    if (!path)
        return {};
    const QString name = QFileInfo(QDir::fromNativeSeparators(*path)).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension (".profile" has none).
    const QString ext = dot > 0 ? name.mid(dot).toLower() : QString();
    if (ext.isEmpty() || ext == QLatin1String(".txt"))
        return {true, false};
    if (ext == QLatin1String(".md") || ext == QLatin1String(".markdown"))
        return {false, true};
    return {};
}

} // namespace kavrel
