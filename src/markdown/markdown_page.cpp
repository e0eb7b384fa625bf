// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_page.h"

#include "platform/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>

namespace kavrel {

std::optional<QString> page_image_path(const QUrl& reference, const QString& folder)
{
    if (folder.isEmpty() || !reference.isValid())
        return std::nullopt;
    QString path;
    if (reference.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
        const QString host = reference.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        path = reference.toLocalFile();
    } else if (reference.scheme().isEmpty() && reference.host().isEmpty()) {
        path = reference.path(QUrl::FullyDecoded);
    } else {
        return std::nullopt;
    }
    if (path.isEmpty())
        return std::nullopt;
    if (QDir::isRelativePath(path))
        path = QDir(folder).filePath(path);
    // Resolving links and ".." only looks at names; nothing is opened.
    const QString real_folder = QFileInfo(folder).canonicalFilePath();
    const QString real_path = QFileInfo(path).canonicalFilePath();
    if (real_folder.isEmpty() || real_path.isEmpty())
        return std::nullopt;
    const QString inside = real_folder.endsWith(QLatin1Char('/')) ? real_folder : real_folder + QLatin1Char('/');
    if (!real_path.startsWith(inside))
        return std::nullopt;
    return real_path;
}

QImage broken_image_mark()
{
    // A framed square with a red cross: small, and plainly not the picture.
    QImage mark(16, 16, QImage::Format_ARGB32_Premultiplied);
    mark.fill(QColor(0xf1, 0xf3, 0xf4));
    QPainter painter(&mark);
    painter.setPen(QColor(0x80, 0x86, 0x8b));
    painter.drawRect(0, 0, 15, 15);
    painter.setPen(QPen(QColor(0xd9, 0x30, 0x25), 2));
    painter.drawLine(4, 4, 11, 11);
    painter.drawLine(11, 4, 4, 11);
    return mark;
}

namespace {

QImage decoded(const QByteArray& bytes)
{
    QImage image;
    // QImage keeps Qt's allocation limit: a small file that claims a huge size is refused.
    if (!bytes.isEmpty())
        image.loadFromData(bytes);
    return image.isNull() ? broken_image_mark() : image;
}

// The bytes of a "data:" URL ("data:image/png;base64,...."); none when it is not one.
std::optional<QByteArray> data_url_bytes(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArray whole = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = whole.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray header = whole.left(comma);
    const QByteArray payload = QByteArray::fromPercentEncoding(whole.mid(comma + 1));
    if (header.endsWith(";base64")) {
        auto result = QByteArray::fromBase64Encoding(payload);
        if (!result)
            return std::nullopt;
        return *result;
    }
    return payload;
}

} // namespace

QImage page_image(const QUrl& reference, const std::optional<QString>& folder)
{
    if (const std::optional<QByteArray> inline_bytes = data_url_bytes(reference))
        return decoded(*inline_bytes);
    const std::optional<QString> path = folder ? page_image_path(reference, *folder) : std::nullopt;
    if (!path)
        return broken_image_mark();
    // The path is the resolved one: a link that appears there meanwhile is refused.
    const RegularFileRead read = read_regular_file(*path, PAGE_IMAGE_MAX_BYTES, FinalLink::Refuse);
    if (read.status != RegularFileStatus::Ok)
        return broken_image_mark();
    return decoded(read.bytes);
}

MarkdownPage::MarkdownPage(std::optional<QString> folder, QObject* parent)
    : QTextDocument(parent), _folder(std::move(folder))
{
}

void MarkdownPage::load_images()
{
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                (void)resource(ImageResource, QUrl(format.toImageFormat().name()));
        }
    }
}

QVariant MarkdownPage::loadResource(int type, const QUrl& name)
{
    // Never the base class: it reads any file a page names, through the parent widget too.
    if (type != ImageResource)
        return QVariant();
    const QImage image = page_image(name, _folder);
    // Kept, so each image is read once; a QImage serves the screen and the printer alike.
    addResource(type, name, image);
    return image;
}

} // namespace kavrel
