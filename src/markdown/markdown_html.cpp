// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_html.h"

#include "markdown/markdown_convert.h"

#include <QRegularExpression>
#include <QStringList>

namespace kavrel {

namespace {

struct PageColours {
    const char* text;
    const char* muted;
    const char* code_background;
    const char* rule;
    const char* table_header;
    const char* table_border;
    const char* link;
    const char* mark_background;
};

constexpr PageColours dark_colours{"#e8eaed", "#9aa0a6", "#2a2d2e", "#5f6368", "#35383a", "#5f6368", "#8ab4f8",
                                   "#6b5d00"};
constexpr PageColours light_colours{"#202124", "#666666", "#f4f4f4", "#cccccc", "#f2f2f2", "#dddddd", "#1a73e8",
                                    "#fff59d"};

QString page_rules(const QFont& font, const PageColours& c)
{
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
    const QString size = QString::number(points, 'g', 6);
    const QStringList rules{
        QStringLiteral("body { font-family: %1; font-size: %2pt; color: %3; }").arg(font.family(), size, c.text),
        QStringLiteral("h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }"),
        QStringLiteral("h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; }"),
        QStringLiteral("h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; }"),
        QStringLiteral("a { color: %1; }").arg(c.link),
        QStringLiteral("code { background-color: %1; padding: 2px 4px; font-family: monospace; }")
            .arg(c.code_background),
        QStringLiteral("pre { background-color: %1; padding: 10px; }").arg(c.code_background),
        QStringLiteral("blockquote { background-color: %1; color: %2; margin-left: 0px; padding-left: 12px; "
                       "padding-right: 12px; }")
            .arg(c.code_background, c.muted),
        QStringLiteral("hr { height: 1px; background-color: %1; }").arg(c.rule),
        QStringLiteral("table { border-collapse: collapse; width: 100%; margin: 1em 0; }"),
        QStringLiteral("th, td { border: 1px solid %1; padding: 8px; text-align: left; }").arg(c.table_border),
        QStringLiteral("th { background-color: %1; }").arg(c.table_header),
        // Qt's rich text gives these two no look of their own.
        QStringLiteral("mark { background-color: %1; color: %2; }").arg(c.mark_background, c.text),
        QStringLiteral("del, s { text-decoration: line-through; }"),
    };
    return rules.join(QLatin1Char('\n'));
}

} // namespace

QString markdown_task_lists_to_symbols(const QString& html)
{
    static const QRegularExpression open_box(QStringLiteral(R"((<li>\s*(?:<p>\s*)?)\[ \]\s*)"));
    static const QRegularExpression checked_box(QStringLiteral(R"((<li>\s*(?:<p>\s*)?)\[[xX]\]\s*)"));
    QString out = html;
    out.replace(open_box, QStringLiteral("\\1\u2610 "));
    out.replace(checked_box, QStringLiteral("\\1\u2611 "));
    return out;
}

std::optional<QString> markdown_to_styled_html(const QString& markdown, const QFont& font, bool dark)
{
    const std::optional<QString> body = markdown_to_html(markdown);
    if (!body)
        return std::nullopt;
    const QString rules = page_rules(font, dark ? dark_colours : light_colours);
    return QStringLiteral("<html><head><style>\n%1\n</style></head><body>%2</body></html>")
        .arg(rules, markdown_task_lists_to_symbols(*body));
}

} // namespace kavrel
