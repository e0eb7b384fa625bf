// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/paths.h"

#include <QDir>
#include <QStringList>

namespace kavrel {

// Only "~" alone or followed by a separator is expanded; "~user/x" stays as given. With home
// "/home/a", "~/n.txt" becomes "/home/a" + "/n.txt".
QString expand_user(const QString& path, const QString& home)
{
    if (path == QLatin1String("~"))
        return home;
    if (path.startsWith(QLatin1String("~/")) || path.startsWith(QLatin1String("~\\")))
        return home + path.mid(1);
    return path;
}

// Example: "./a//b/." with working_dir "/w" becomes "/w/./a//b/.", root "/", components w, a, b,
// giving "/w/a/b".
std::optional<QString> normalize_path(const QString& path, const QString& home, const QString& working_dir)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return std::nullopt;
    QString p = QDir::fromNativeSeparators(expand_user(path, home));
    if (QDir::isRelativePath(p))
        p = QDir::fromNativeSeparators(working_dir) + QLatin1Char('/') + p;

    // Keep the root ("/", "C:/", "//server/") and rebuild the rest from its components.
    QString root;
    qsizetype rest = 0;
    // Three or more leading slashes are not a network root, so "///x" falls through to the "/"
    // root and its extra slashes collapse.
    if (p.startsWith(QLatin1String("//")) && !p.startsWith(QLatin1String("///"))) {
        root = QStringLiteral("//");
        rest = 2;
    } else if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()) {
        // A drive root always ends in "/", so "C:" alone becomes "C:/".
        root = p.left(2) + QLatin1Char('/');
        rest = 2;
    } else if (p.startsWith(QLatin1Char('/'))) {
        root = QStringLiteral("/");
    }
    QStringList parts;
    const QStringList components = p.mid(rest).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : components) {
        if (part != QLatin1String("."))
            parts.append(part);
    }
    QString result = root + parts.join(QLatin1Char('/'));
    if (result.isEmpty())
        result = QStringLiteral(".");
    // On Windows the result comes back with backslashes.
    return QDir::toNativeSeparators(result);
}

} // namespace kavrel
