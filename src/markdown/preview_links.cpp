// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/preview_links.h"

#include <QDir>
#include <QFileInfo>

namespace kavrel {

namespace {

// A refused link carries the URL's display form as its target, so the message can name the link.
PreviewLink refused(const QUrl& url)
{
    return {PreviewLinkAction::Refuse, url.toDisplayString()};
}

bool is_local_host(const QString& host)
{
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

PreviewLink classify_preview_link(const QUrl& url, const std::optional<QString>& folder)
{
    if (!url.isValid())
        return refused(url);
    const QString scheme = url.scheme().toLower();
    // A link that is only a fragment, such as "#intro", becomes an Anchor named "intro", with
    // percent escapes decoded; a bare "#" has an empty fragment and is refused.
    if (scheme.isEmpty() && url.host().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        if (url.fragment().isEmpty())
            return refused(url);
        return {PreviewLinkAction::Anchor, url.fragment(QUrl::FullyDecoded)};
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return refused(url);
        return {PreviewLinkAction::Desktop, url.toString()};
    }
    if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty())
            return refused(url);
        return {PreviewLinkAction::Desktop, url.toString()};
    }

    QString path;
    if (scheme == QLatin1String("file") && is_local_host(url.host()))
        path = url.toLocalFile();
    else if (scheme.isEmpty() && url.host().isEmpty())
        path = url.path(QUrl::FullyDecoded);
    else
        return refused(url);
    if (path.isEmpty())
        return refused(url);
    // A relative path is joined to the document's folder, so an untitled document, which has no
    // folder, refuses every relative file link.
    if (QDir::isRelativePath(path)) {
        if (!folder || folder->isEmpty())
            return refused(url);
        path = QDir(*folder).filePath(path);
    }
    // Cleaning folds "." and ".." parts: folder "/notes" and link "../a.md" give "/a.md".
    path = QDir::cleanPath(path);
    const QFileInfo file(path);
    const QString suffix = file.suffix().toLower();
    // A name with no base, such as ".md", is refused even though its suffix matches.
    const bool document = !file.completeBaseName().isEmpty() &&
                          (suffix == QLatin1String("md") || suffix == QLatin1String("markdown") ||
                           suffix == QLatin1String("txt"));
    if (!document)
        return refused(url);
    return {PreviewLinkAction::Document, path};
}

} // namespace kavrel
