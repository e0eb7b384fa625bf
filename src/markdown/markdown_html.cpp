// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/markdown_html.h"

#include "markdown/code_highlight.h"
#include "markdown/markdown_convert.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <utility>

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

// How the page's font reaches the rich-text engine: as the body's style rule, or as the
// document's default font with every size in em worked out here.
enum class FontRule { InStyle, AsDefaultFont };

qreal page_points(const QFont& font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : 12;
}

// The page's family list: the editor's pair (the Latin family, then the Tamil one), so headings
// and bold text take the pair's own bold faces and Tamil never falls back elsewhere.
QString css_families(const QFont& font)
{
    return font.families().isEmpty() ? font.family() : font.families().join(QStringLiteral(", "));
}

// The document's default font for a page read with FontRule::AsDefaultFont.
QFont page_font(const QFont& font)
{
    QFont page = font;
    page.setPointSizeF(page_points(font));
    return page;
}

QString page_rules(const QFont& font, const PageColours& c, FontRule rule)
{
    const qreal points = page_points(font);
    const QString size = QString::number(points, 'g', 6);
    // The engine's em is the line height of the element's font, here always the body's. Only
    // the default-font reading asks the font database: the styled page itself stays text.
    int em_pixels = 0;
    if (rule == FontRule::AsDefaultFont) {
        QFont em_font;
        em_font.setFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
        em_font.setPointSizeF(points);
        em_pixels = QFontMetrics(em_font).height();
    }
    const auto em = [&](qreal factor) {
        if (rule == FontRule::InStyle)
            return QString::number(factor, 'g', 6) + QLatin1String("em");
        return QString::number(qRound(em_pixels * factor)) + QLatin1String("px");
    };
    const auto font_size = [&](qreal factor) {
        if (rule == FontRule::InStyle)
            return QString::number(factor, 'g', 6) + QLatin1String("em");
        return QString::number(points * factor, 'g', 6) + QLatin1String("pt");
    };
    const QString heading = QStringLiteral("h%1 { font-size: %2; margin-top: %3; margin-bottom: %3; }");
    const QString cells = rule == FontRule::InStyle
                              ? QStringLiteral("th, td { border: 1px solid %1; padding: 8px; text-align: left; }")
                              : QStringLiteral("th, td { border: 1px solid %1; }");
    const QString header_cells = rule == FontRule::InStyle ? QStringLiteral("th { background-color: %1; }")
                                                           : QStringLiteral("th { background-color: %1; text-align: left; }");
    const QStringList rules{
        rule == FontRule::InStyle
            ? QStringLiteral("body { font-family: %1; font-size: %2pt; color: %3; }").arg(css_families(font), size, c.text)
            : QStringLiteral("body { color: %1; }").arg(QLatin1String(c.text)),
        heading.arg(1).arg(font_size(2), em(0.67)),
        heading.arg(2).arg(font_size(1.5), em(0.83)),
        heading.arg(3).arg(font_size(1.17), em(1)),
        QStringLiteral("a { color: %1; }").arg(c.link),
        QStringLiteral("code { background-color: %1; padding: 2px 4px; font-family: monospace; }")
            .arg(c.code_background),
        QStringLiteral("pre { background-color: %1; padding: 10px; }").arg(c.code_background),
        QStringLiteral("blockquote { background-color: %1; color: %2; margin-left: 0px; padding-left: 12px; "
                       "padding-right: 12px; }")
            .arg(c.code_background, c.muted),
        QStringLiteral("hr { height: 1px; background-color: %1; }").arg(c.rule),
        QStringLiteral("table { border-collapse: collapse; width: 100%; margin: %1 0; }").arg(em(1)),
        cells.arg(c.table_border),
        header_cells.arg(c.table_header),
        // Qt's rich text gives these two no look of their own.
        QStringLiteral("mark { background-color: %1; color: %2; }").arg(c.mark_background, c.text),
        QStringLiteral("del, s { text-decoration: line-through; }"),
    };
    return rules.join(QLatin1Char('\n'));
}

// Every table's cells get the 8 pixels of padding from their table, one attribute per table
// rather than a rule per cell. It goes last in the tag, so that, as the rule did, it outweighs
// a cellpadding the table's own HTML gives.
QString with_cell_padding(const QString& html)
{
    static const QLatin1String tag("<table");
    static const QLatin1String padding(" cellpadding=\"8\"");
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = html.indexOf(tag, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(tag, at + tag.size(), Qt::CaseInsensitive)) {
        qsizetype end = at + tag.size();
        if (end >= html.size() || (html.at(end) != QLatin1Char('>') && !html.at(end).isSpace()))
            continue;
        // The tag's end, past quoted attribute values.
        end = html_tag_end(html, end, html.size());
        if (end >= html.size())
            break;
        const qsizetype insert = html.at(end - 1) == QLatin1Char('/') ? end - 1 : end;
        out.append(QStringView(html).sliced(copied, insert - copied)).append(padding);
        copied = insert;
    }
    if (copied == 0)
        return html;
    out.append(QStringView(html).sliced(copied));
    return out;
}

// A heading's identifier once, on its empty anchor: the engine gives the heading's "id" an
// anchor name of its own as well, and formats that differ only by such names make it compare
// each new one with all the others (3,000 headings took seconds more with both).
QString with_heading_ids_on_anchors_only(const QString& html)
{
    static const QLatin1String id_attribute(" id=\"");
    static const QLatin1String anchor("<a name=\"");
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = html.indexOf(QLatin1String("<h")); at >= 0; at = html.indexOf(QLatin1String("<h"), at + 2)) {
        if (at + 2 >= html.size() || html.at(at + 2) < QLatin1Char('1') || html.at(at + 2) > QLatin1Char('6'))
            continue;
        const qsizetype end = html.indexOf(QLatin1Char('>'), at);
        if (end < 0)
            break;
        const QStringView tag = QStringView(html).sliced(at, end - at);
        const qsizetype id_at = tag.indexOf(id_attribute);
        if (id_at < 0 || !QStringView(html).sliced(end + 1).startsWith(anchor))
            continue;
        const qsizetype value_start = id_at + id_attribute.size();
        const qsizetype value_end = tag.indexOf(QLatin1Char('"'), value_start);
        if (value_end < 0)
            continue;
        const QStringView value = tag.sliced(value_start, value_end - value_start);
        const QStringView named = QStringView(html).sliced(end + 1 + anchor.size());
        if (!named.startsWith(value) || named.sliced(value.size()).indexOf(QLatin1Char('"')) != 0)
            continue;
        out.append(QStringView(html).sliced(copied, at + id_at - copied));
        copied = at + value_end + 1;
    }
    if (copied == 0)
        return html;
    out.append(QStringView(html).sliced(copied));
    return out;
}

std::optional<QString> styled_page(const QString& markdown, const QFont& font, bool dark, FontRule rule)
{
    const std::optional<QString> body = markdown_to_html(markdown);
    if (!body)
        return std::nullopt;
    const CodeStyle code_style = dark ? CodeStyle::Monokai : CodeStyle::Default;
    QString rules = page_rules(font, dark ? dark_colours : light_colours, rule);
    QString content = markdown_task_lists_to_symbols(*body);
    if (rule == FontRule::AsDefaultFont) {
        content = with_direct_token_formats(with_cell_padding(with_heading_ids_on_anchors_only(content)), code_style);
    } else if (const QString highlighting = code_highlight_rules(code_style); !highlighting.isEmpty()) {
        rules += QLatin1Char('\n') + highlighting;
    }
    return QStringLiteral("<html><head><style>\n%1\n</style></head><body>%2</body></html>").arg(rules, content);
}

} // namespace

QString markdown_task_lists_to_symbols(const QString& html)
{
    static const QRegularExpression open_box(QStringLiteral(R"((<li>\s*(?:<p>\s*)?)\[ \]\s*)"));
    static const QRegularExpression checked_box(QStringLiteral(R"((<li>\s*(?:<p>\s*)?)\[[xX]\]\s*)"));
    // Every match starts at "<li>": the expressions are tried there only, not at every
    // character of a long page. Matches cannot overlap, so one pass does both.
    static const QLatin1String item("<li>");
    QString out;
    qsizetype copied = 0;
    const auto skip_space = [&html](qsizetype i) {
        while (i < html.size() && html.at(i).isSpace())
            ++i;
        return i;
    };
    for (qsizetype at = html.indexOf(item); at >= 0; at = html.indexOf(item, at + item.size())) {
        // Most items do not start with a bracket: those are passed over without a match.
        qsizetype text = skip_space(at + item.size());
        if (QStringView(html).sliced(text).startsWith(QLatin1String("<p>")))
            text = skip_space(text + 3);
        if (text >= html.size() || html.at(text) != QLatin1Char('['))
            continue;
        for (const auto& [box, symbol] : {std::pair{&open_box, u'\u2610'}, std::pair{&checked_box, u'\u2611'}}) {
            // The page is well-formed UTF-16 (the converter's UTF-8, decoded); without the
            // option the whole page would be checked again for each item.
            const QRegularExpressionMatch match =
                box->match(html, at, QRegularExpression::NormalMatch,
                           QRegularExpression::AnchorAtOffsetMatchOption |
                               QRegularExpression::DontCheckSubjectStringMatchOption);
            if (!match.hasMatch())
                continue;
            out.append(QStringView(html).sliced(copied, at - copied)).append(match.capturedView(1));
            out.append(QChar(symbol)).append(QLatin1Char(' '));
            copied = match.capturedEnd(0);
            at = copied - item.size();
            break;
        }
    }
    if (copied == 0)
        return html;
    out.append(QStringView(html).sliced(copied));
    return out;
}

std::optional<QString> markdown_to_styled_html(const QString& markdown, const QFont& font, bool dark)
{
    return styled_page(markdown, font, dark, FontRule::InStyle);
}

namespace {

// The rich-text engine puts an element's identifier (a heading's, a footnote's) on its first
// character alone, as a format of its own. When that character opens a cluster, a Tamil letter
// and its vowel sign, the letter was shaped without its sign and drawn beside a dotted circle:
// the identifier is stretched over the whole cluster.
void keep_anchored_clusters_whole(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlock::iterator first = block.begin();
        if (first.atEnd())
            continue;
        const QTextFragment fragment = first.fragment();
        const QStringList names = fragment.charFormat().anchorNames();
        if (names.isEmpty())
            continue;
        const QString text = block.text();
        const int end = fragment.position() - block.position() + fragment.length();
        if (end >= text.size())
            continue;
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
        clusters.setPosition(end);
        if (clusters.isAtBoundary())
            continue;
        const qsizetype cluster_end = clusters.toNextBoundary();
        QTextCursor cursor(&document);
        cursor.setPosition(block.position() + end);
        cursor.setPosition(block.position() + static_cast<int>(cluster_end), QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames(names);
        cursor.mergeCharFormat(anchor);
    }
}

} // namespace

std::optional<QString> styled_markdown_page(const QString& markdown, const QFont& font, bool dark)
{
    return styled_page(markdown, font, dark, FontRule::AsDefaultFont);
}

namespace {

bool has_latin_or_digit(const QString& text)
{
    for (const QChar c : text) {
        if (c.isDigit() || c.script() == QChar::Script_Latin)
            return true;
    }
    return false;
}

// The line height of a font's whole family list: the largest ascent plus the largest descent.
qreal pair_line_height(const QFont& font)
{
    qreal ascent = 0;
    qreal descent = 0;
    for (const QString& family : font.families()) {
        QFont single = font;
        single.setFamilies({family});
        const QFontMetricsF metrics(single);
        ascent = std::max(ascent, std::ceil(metrics.ascent()));
        descent = std::max(descent, std::ceil(metrics.descent()));
    }
    return ascent + descent;
}

// The rich-text engine stands each line's baseline at the ascent of the families its own glyphs
// come from, and the pair's two families differ in ascent. Two places show it: a list number,
// laid out on its own in the paragraph's font, and the cells of a table row.
// A list item without Latin letters or digits has the family list of its paragraph's own format
// (which the number is drawn in, and no letter of the text) start with the Tamil family, so
// that the number, whose digits that family also has, takes the Tamil ascent its line has. The lines in table cells
// get one fixed height, which stands every baseline at the same place in it.
void share_baselines(QTextDocument& document, const QFont& font)
{
    QStringList families = font.families();
    if (families.size() < 2)
        return;
    QStringList tamil_first = families;
    tamil_first.move(1, 0);
    const qreal cell_line_height = pair_line_height(document.defaultFont());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        const QString text = block.text();
        if (block.textList()) {
            if (text.isEmpty() || has_latin_or_digit(text))
                continue;
            QTextCharFormat marker;
            marker.setFontFamilies(tamil_first);
            cursor.mergeBlockCharFormat(marker);
        } else if (cursor.currentTable() && !text.contains(QChar::ObjectReplacementCharacter)) {
            QTextBlockFormat format = block.blockFormat();
            format.setLineHeight(cell_line_height, QTextBlockFormat::FixedHeight);
            cursor.setBlockFormat(format);
        }
    }
}

} // namespace

void read_styled_page(QTextDocument& document, const QString& page, const QFont& font)
{
    document.setDefaultFont(page_font(font));
    document.setHtml(page);
    keep_anchored_clusters_whole(document);
    share_baselines(document, font);
}

bool load_styled_markdown(QTextDocument& document, const QString& markdown, const QFont& font, bool dark)
{
    const std::optional<QString> page = styled_markdown_page(markdown, font, dark);
    if (!page)
        return false;
    read_styled_page(document, *page, font);
    return true;
}

} // namespace kavrel
