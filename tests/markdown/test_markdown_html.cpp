// SPDX-License-Identifier: GPL-3.0-or-later
// Markdown to styled HTML: the GitHub extensions, the page's style rules and colours for the
// screen and the PDF, the task-list boxes, and what the rich-text engine makes of the page.
#include "markdown/markdown_html.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace kavrel;

namespace {

QString render(const QString& markdown, bool dark = false)
{
    const std::optional<QString> html = markdown_to_styled_html(markdown, QFont(QStringLiteral("Noto Sans"), 13), dark);
    return html.value_or(QString());
}

// The character format of the first fragment of the laid-out page that holds the text.
std::optional<QTextCharFormat> format_of(QTextDocument& doc, const QString& text)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
    return std::nullopt;
}

} // namespace

class TestMarkdownHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void github_extensions_render()
    {
        const QString html = render(QStringLiteral(
            "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
            "~~gone~~ and https://example.org here[^n].\n\n"
            "[^n]: The note.\n\n"
            "<span class=\"x\">raw</span>\n\n"
            "<script>alert(1)</script>\n\n<iframe src=\"https://example.org\"></iframe>\n"));
        QVERIFY(html.contains(QLatin1String("<th>a</th>")));
        QVERIFY(html.contains(QLatin1String("<td>2</td>")));
        QVERIFY(html.contains(QLatin1String("<del>gone</del>")));
        QVERIFY(html.contains(QLatin1String("<a href=\"https://example.org\">https://example.org</a>")));
        QVERIFY(html.contains(QLatin1String("The note.")));
        QVERIFY(html.contains(QLatin1String("<span class=\"x\">raw</span>")));
        // Script and iframe are shown as text, never run or loaded.
        QVERIFY(!html.contains(QLatin1String("<script>")));
        QVERIFY(html.contains(QLatin1String("&lt;script>")));
        QVERIFY(!html.contains(QLatin1String("<iframe")));
    }

    void page_styles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("rules");
        QTest::newRow("light, for the PDF")
            << false
            << QStringList{"body { font-family: Noto Sans; font-size: 13pt; color: #202124; }",
                           "a { color: #1a73e8; }",
                           "code { background-color: #f4f4f4; padding: 2px 4px; font-family: monospace; }",
                           "pre { background-color: #f4f4f4; padding: 10px; }",
                           "blockquote { background-color: #f4f4f4; color: #666666; margin-left: 0px; "
                           "padding-left: 12px; padding-right: 12px; }",
                           "hr { height: 1px; background-color: #cccccc; }",
                           "th, td { border: 1px solid #dddddd; padding: 8px; text-align: left; }",
                           "th { background-color: #f2f2f2; }"};
        QTest::newRow("dark, for the screen")
            << true
            << QStringList{"body { font-family: Noto Sans; font-size: 13pt; color: #e8eaed; }",
                           "a { color: #8ab4f8; }",
                           "code { background-color: #2a2d2e; padding: 2px 4px; font-family: monospace; }",
                           "pre { background-color: #2a2d2e; padding: 10px; }",
                           "blockquote { background-color: #2a2d2e; color: #9aa0a6; margin-left: 0px; "
                           "padding-left: 12px; padding-right: 12px; }",
                           "hr { height: 1px; background-color: #5f6368; }",
                           "th, td { border: 1px solid #5f6368; padding: 8px; text-align: left; }",
                           "th { background-color: #35383a; }"};
    }
    void page_styles()
    {
        QFETCH(bool, dark);
        QFETCH(QStringList, rules);
        const QString html = render(QStringLiteral("text"), dark);
        QVERIFY(html.startsWith(QLatin1String("<html><head><style>\n")));
        const QStringList lines = html.split(QLatin1Char('\n'));
        // One rule a line, in the page's order, the headings' sizes between body and links.
        qsizetype last = 0;
        for (const QString& rule : rules) {
            const qsizetype at = lines.indexOf(rule);
            QVERIFY2(at > last, qPrintable(rule));
            last = at;
        }
        QVERIFY(lines.contains(QLatin1String("h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }")));
        QVERIFY(html.endsWith(QLatin1String("<body><p>text</p>\n</body></html>")));
    }

    void font_without_point_size_gets_twelve()
    {
        QFont font(QStringLiteral("Lohit Tamil"));
        font.setPixelSize(20);
        const QString html = markdown_to_styled_html(QStringLiteral("x"), font, false).value_or(QString());
        QVERIFY(html.contains(QLatin1String("body { font-family: Lohit Tamil; font-size: 12pt; color: #202124; }")));
    }

    void colours_reach_the_rich_text_engine_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::newRow("light") << false << "#202124" << "#1a73e8";
        QTest::newRow("dark") << true << "#e8eaed" << "#8ab4f8";
    }
    void colours_reach_the_rich_text_engine()
    {
        QFETCH(bool, dark);
        QTextDocument doc;
        doc.setHtml(render(QStringLiteral("plain [link](https://example.org) ==marked== ~~struck~~"), dark));
        const std::optional<QTextCharFormat> plain = format_of(doc, QStringLiteral("plain"));
        QVERIFY(plain);
        QTEST(plain->foreground().color().name(), "text");
        const std::optional<QTextCharFormat> link = format_of(doc, QStringLiteral("link"));
        QVERIFY(link && link->isAnchor());
        QTEST(link->foreground().color().name(), "link");
        const std::optional<QTextCharFormat> struck = format_of(doc, QStringLiteral("struck"));
        QVERIFY(struck && struck->fontStrikeOut());
    }

    void task_list_boxes_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("boxed");
        QTest::newRow("open") << "<li>[ ] a</li>" << "<li>\u2610 a</li>";
        QTest::newRow("checked small") << "<li>[x] b</li>" << "<li>\u2611 b</li>";
        QTest::newRow("checked capital") << "<li>[X] b</li>" << "<li>\u2611 b</li>";
        QTest::newRow("loose item in a paragraph") << "<li>\n<p>[ ]   a</p>" << "<li>\n<p>\u2610 a</p>";
        QTest::newRow("white space after the marker becomes one space") << "<li>[x]\n b</li>" << "<li>\u2611 b</li>";
        QTest::newRow("several items") << "<li>[ ] a</li>\n<li>[x] b</li>" << "<li>\u2610 a</li>\n<li>\u2611 b</li>";
        QTest::newRow("marker later in the item stays") << "<li>a [ ] b</li>" << "<li>a [ ] b</li>";
        QTest::newRow("other letters stay") << "<li>[y] a</li>" << "<li>[y] a</li>";
        QTest::newRow("outside a list item stays") << "<p>[ ] a</p>" << "<p>[ ] a</p>";
        QTest::newRow("item with attributes stays") << "<li class=\"x\">[ ] a</li>" << "<li class=\"x\">[ ] a</li>";
    }
    void task_list_boxes()
    {
        QFETCH(QString, html);
        QTEST(markdown_task_lists_to_symbols(html), "boxed");
    }

    void task_lists_render_as_boxes()
    {
        const QString html = render(QStringLiteral("- [ ] a\n- [x] b\n"));
        QVERIFY(html.contains(QStringLiteral("<li>\u2610 a</li>")));
        QVERIFY(html.contains(QStringLiteral("<li>\u2611 b</li>")));
    }
};

QTEST_MAIN(TestMarkdownHtml)
#include "test_markdown_html.moc"
