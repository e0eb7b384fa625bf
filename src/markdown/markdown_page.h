// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QTextDocument>
#include <QUrl>

#include <optional>

namespace kavrel {

// The largest image file a page reads.
inline constexpr qint64 PAGE_IMAGE_MAX_BYTES = 20 * 1024 * 1024;

// The local file that an image reference of a page names, when that file lies in `folder` (the
// Markdown document's own folder) or below it: a relative path (resolved against the folder),
// an absolute path or a file: URL, with "..", and symbolic links on the way, resolved first.
// None for anything else: another scheme, a file outside the folder, a file that is not there.
std::optional<QString> page_image_path(const QUrl& reference, const QString& folder);

// The image a page shows for `reference`: the file named by page_image_path, read through the
// regular-file gate (a regular file of at most PAGE_IMAGE_MAX_BYTES, opened without blocking)
// and decoded, or an image given inline as a data: URL. Anything else (a device, a FIFO,
// a folder, /proc, a file outside the folder, another scheme, no folder at all, bytes that are
// no image) gives broken_image_mark().
QImage page_image(const QUrl& reference, const std::optional<QString>& folder);

// What a page draws in place of an image it does not show.
QImage broken_image_mark();

// The text document of a rendered Markdown page (the preview's and the PDF's). Its images come
// only through page_image, from the document's folder; it loads nothing else (style sheets,
// other resources), whatever the page's HTML asks for.
class MarkdownPage : public QTextDocument {
    Q_OBJECT

public:
    explicit MarkdownPage(std::optional<QString> folder, QObject* parent = nullptr);

    // Reads every image the page shows now, so that laying the page out later reads no file.
    void load_images();

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::optional<QString> _folder;
};

} // namespace kavrel
