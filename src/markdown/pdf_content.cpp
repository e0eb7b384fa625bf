// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/pdf_content.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QRegularExpression>

#include <array>

namespace kavrel {
namespace {

// Replaces each of the five characters that HTML treats specially with its entity and copies every
// other character unchanged; "#", "-" and "*" pass through, so the Markdown rules that follow
// still see them after escaping.
QString escape_html(const QString& line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#x27;"); break;
        default: out += c;
        }
    }
    return out;
}

// Each pair of `marker`s, shortest first from the left, wrapped in `open`/`close` instead.
QString replace_pairs(const QString& line, const QString& marker, const QString& open, const QString& close)
{
    // The marker is escaped so "*" matches itself, and the lazy group takes the shortest span, so
    // "a *b* c *d*" gives "a <em>b</em> c <em>d</em>"; a marker left without a partner, as in "2 *
    // 3", stays as written.
    const QRegularExpression pair(QRegularExpression::escape(marker) + QLatin1String("(.+?)")
                                  + QRegularExpression::escape(marker));
    QString out = line;
    // "\\1" puts back the text found between the two markers.
    return out.replace(pair, open + QLatin1String("\\1") + close);
}

} // namespace

// The extension is cut at the last dot past the first character: "notes.tar.md" gives
// "notes.tar.pdf", while ".profile", whose only dot is its first character, gives ".profile.pdf".
QString suggested_pdf_path(const std::optional<QString>& document_path, const QString& default_directory)
{
    QString name = QStringLiteral("Untitled.pdf");
    if (document_path) {
        const QFileInfo info(QDir::fromNativeSeparators(*document_path));
        const QString file = info.fileName();
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        name = (dot > 0 ? file.left(dot) : file) + QLatin1String(".pdf");
    }
    return default_directory.isEmpty() ? name : QDir(default_directory).filePath(name);
}

QString text_pdf_content(const std::optional<QString>& document_path, const QString& text)
{
    if (!document_path)
        return text;
    const QString name = QFileInfo(QDir::fromNativeSeparators(*document_path)).fileName();
    return name + QLatin1Char('\n') + QString(PDF_HEADER_RULE_LENGTH, QChar(0x2500)) + QLatin1String("\n\n") + text;
}

QString fallback_markdown_line(const QString& raw)
{
    const QString line = escape_html(raw);
    // Levels are tried from six down so that "### Title" is taken as level 3 rather than level 1,
    // which its first "#" would also match; the check runs on the untrimmed line, so leading
    // spaces keep a line from being a heading.
    for (int level = 6; level >= 1; --level) {
        const QString marks(level, QLatin1Char('#'));
        if (line.startsWith(marks))
            return QStringLiteral("<h%1>%2</h%1>").arg(level).arg(line.mid(level).trimmed());
    }
    const QString trimmed = line.trimmed();
    if (trimmed == QLatin1String("---") || trimmed == QLatin1String("***") || trimmed == QLatin1String("___"))
        return QStringLiteral("<hr>");
    // Each list item comes out as a lone li element, with no list element around neighbouring
    // items.
    if (trimmed.startsWith(QLatin1String("- ")))
        return QLatin1String("<li>") + trimmed.mid(2) + QLatin1String("</li>");

    struct Emphasis {
        const char* marker;
        const char* open;
        const char* close;
    };
    // "***" is tried before "**" and "*" because a line holding it also holds the shorter markers.
    // Only the first marker found is replaced: in "**a** and *b*" the "**" pair becomes strong and
    // "*b*" keeps its asterisks.
    static constexpr std::array<Emphasis, 3> emphases{{
        {"***", "<strong><em>", "</em></strong>"},
        {"**", "<strong>", "</strong>"},
        {"*", "<em>", "</em>"},
    }};
    for (const Emphasis& e : emphases) {
        if (line.contains(QLatin1String(e.marker)))
            return QLatin1String("<p>")
                   + replace_pairs(line, QLatin1String(e.marker), QLatin1String(e.open), QLatin1String(e.close))
                   + QLatin1String("</p>");
    }
    if (!trimmed.isEmpty())
        return QLatin1String("<p>") + line + QLatin1String("</p>");
    return QStringLiteral("<br>");
}

QString fallback_markdown_html(const QString& markdown, const QFont& font)
{
    QString body;
    for (const QString& line : markdown.split(QLatin1Char('\n')))
        body += fallback_markdown_line(line);
    // A font sized in pixels reports no point size, so the page then uses 12 pt.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    return QStringLiteral("<html><head><style>\n"
                          "body { font-family: %1; font-size: %2pt; }\n"
                          "h1 { font-size: 2em; }\n"
                          "h2 { font-size: 1.5em; }\n"
                          "h3 { font-size: 1.17em; }\n"
                          "</style></head><body>%3</body></html>")
        .arg(font.family(), QString::number(size), body);
}

} // namespace kavrel
