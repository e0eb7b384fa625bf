// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_title.h"

#include <QDir>
#include <QFileInfo>

namespace kavrel {

namespace {

QString file_name(const QString& path)
{
    // Native separators become "/" before QFileInfo takes the last component.
    return QFileInfo(QDir::fromNativeSeparators(path)).fileName();
}

} // namespace

// Marks are appended in a fixed order, star, damaged, shared, changed on disk, then the suffix: a
// modified, shared notes.txt gives "notes.txt* (open in another window) - Kavrel".
QString window_title(const std::optional<QString>& path, bool modified, bool shared, bool damaged,
                     bool changed_on_disk)
{
    QString title = path ? file_name(*path) : QStringLiteral("Untitled");
    if (modified)
        title += QLatin1Char('*');
    if (damaged)
        title += QLatin1String(" (saving replaces unreadable bytes)");
    if (shared)
        title += QLatin1String(" (open in another window)");
    if (changed_on_disk)
        title += QLatin1String(" (changed on disk)");
    title += QLatin1String(" - Kavrel");
    return title;
}

QString loading_window_title(const QString& path)
{
    // The loading title carries no marks, since nothing is known yet about the document's state.
    return file_name(path) + QStringLiteral(" (loading…) - Kavrel");
}

} // namespace kavrel
