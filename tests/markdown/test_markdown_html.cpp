// SPDX-License-Identifier: GPL-3.0-or-later
// Markdown to styled HTML: the GitHub extensions, the page's style rules and colours for the
// screen and the PDF, the task-list boxes, and what the rich-text engine makes of the page.
#include "markdown/code_highlight.h"
#include "markdown/markdown_html.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtMath>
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

QString fixture_markdown()
{
    QFile file(QStringLiteral(KAVREL_FIXTURES_DIR "/markdown-extensions.md"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString fixture_html(bool dark = false)
{
    return render(fixture_markdown(), dark);
}

// The whole document drawn at a fixed width.
QImage picture(QTextDocument& doc)
{
    doc.setTextWidth(520);
    QImage image(520, qCeil(doc.size().height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
    return image;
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

    void extensions_render_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("heading id and attribute class")
            << "<h1 id=\"getting-started\" class=\"intro\"><a name=\"getting-started\"></a>Getting Started</h1>";
        QTest::newRow("contents at the marker")
            << "<div class=\"toc\">\n<ul>\n<li><a href=\"#getting-started\">Getting Started</a></li>\n<ul>\n"
               "<li><a href=\"#lists-and-terms\">Lists and terms</a></li>\n"
               "<li><a href=\"#lists-and-terms-1\">Lists and terms</a></li>\n</ul>\n</ul>\n</div>";
        QTest::newRow("repeated heading gets a unique id") << "<h2 id=\"lists-and-terms-1\">";
        QTest::newRow("definition list")
            << "<dl>\n<dt>Apple</dt>\n<dd>A fruit that grows on trees.\nOften red.</dd>\n"
               "<dt>Pear</dt>\n<dd>Another fruit.</dd>\n</dl>";
        QTest::newRow("abbreviations")
            << "<p>The <abbr title=\"Hyper Text Markup Language\">HTML</abbr> page follows the "
               "<abbr title=\"World Wide Web Consortium\">W3C</abbr> rules.</p>";
        QTest::newRow("paragraph attributes") << "<p id=\"para\" class=\"note\" lang=\"ta\">A paragraph with attributes.</p>";
        QTest::newRow("highlight and strikethrough") << "This is <mark>marked text</mark> and <del>struck text</del>.";
        QTest::newRow("task lists") << "<li>\u2610 open task</li>\n<li>\u2611 done task</li>";
        QTest::newRow("strict lists") << "<ol>\n<li>first</li>\n</ol>\n<ul>\n<li>bullet</li>\n</ul>";
        QTest::newRow("highlighted code")
            << "<div class=\"codehilite\"><pre><span class=\"keyword\">def</span> <span class=\"function\">greet</span>";
        QTest::newRow("tamil in code stays") << "<span class=\"string\">&quot;வணக்கம் &quot;</span>";
        QTest::newRow("table") << "<td>தமிழ்</td>";
        QTest::newRow("footnote") << "<li id=\"fn-1\">\n<p>The note.";
        QTest::newRow("markdown inside html") << "<div class=\"box\">\n<p><strong>Markdown</strong> inside";
        QTest::newRow("script shown as text") << "&lt;script>alert(1)&lt;/script>";
    }
    void extensions_render()
    {
        QFETCH(QString, expected);
        const QString html = fixture_html();
        QVERIFY2(html.contains(expected), qPrintable(html));
        QVERIFY(!html.contains(QLatin1String("*[HTML]")));
        QVERIFY(!html.contains(QLatin1String("[TOC]")));
        QVERIFY(!html.contains(QLatin1String("{#para")));
    }

    void extension_syntax_left_alone_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        QTest::newRow("equals signs in prose") << "a == b and c = d" << "<p>a == b and c = d</p>";
        QTest::newRow("unclosed highlight") << "==open" << "<p>==open</p>";
        QTest::newRow("braces that are no attribute list") << "f(x) {return 1}" << "<p>f(x) {return 1}</p>";
        QTest::newRow("attribute list alone") << "{.x}" << "<p>{.x}</p>";
        QTest::newRow("event handler dropped") << "# T {onclick=x .c}" << "<h1 id=\"t\" class=\"c\">";
        QTest::newRow("colon line without a term") << ": alone" << "<p>: alone</p>";
        QTest::newRow("unknown code language stays plain") << "```nosuchlang\nx < y\n```"
                                                          << "<pre><code class=\"language-nosuchlang\">x &lt; y\n</code></pre>";
        QTest::newRow("tamil heading id") << "## தமிழ் நாடு" << "<h2 id=\"தமிழ்-நாடு\">";
        QTest::newRow("abbreviation only as a whole word") << "*[TA]: Tamil\n\nTAB TA" << "<p>TAB <abbr title=\"Tamil\">TA</abbr></p>";
    }
    void extension_syntax_left_alone()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        const QString page = render(markdown);
        QVERIFY2(page.contains(html), qPrintable(page));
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

    // The quick reading must look exactly like the styled page, pixel for pixel, whatever the
    // font: headings and tables are sized in em, so a wrong em shows as a shifted page. The
    // styled page is given the one intended difference: code tokens in the code's font.
    void quick_reading_looks_like_the_styled_page_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("dark");
        QFont pixels(QStringLiteral("Lohit Tamil"));
        pixels.setPixelSize(20);
        QTest::newRow("Noto Sans Tamil 12, light") << QFont(QStringLiteral("Noto Sans Tamil"), 12) << false;
        QTest::newRow("DejaVu Sans 10.5, dark") << QFont(QStringLiteral("DejaVu Sans"), 10.5) << true;
        QTest::newRow("Noto Sans 17, light") << QFont(QStringLiteral("Noto Sans"), 17) << false;
        QTest::newRow("pixel-sized Lohit Tamil, dark") << pixels << true;
    }
    void quick_reading_looks_like_the_styled_page()
    {
        QFETCH(QFont, font);
        QFETCH(bool, dark);
        const QString markdown = fixture_markdown() +
                                 QStringLiteral("\n\n<table><tr><td>raw</td><td>cells</td></tr></table>\n\n"
                                                "<table cellpadding=\"2\" title=\"a > b\"><tr><td>own</td></tr></table>\n\n"
                                                "### Third\n\n| a | b |\n|---|--:|\n| 1 | 2 |\n");
        QString styled = markdown_to_styled_html(markdown, font, dark).value_or(QString());
        QVERIFY(styled.contains(QLatin1String("codehilite")));
        styled.replace(QLatin1String("</style>"), QLatin1String(".codehilite span { font-family: monospace; }\n</style>"));
        // The page's font has the editor's point size, or 12 points: so have the few things
        // (list bullets, empty lines) that the body's style does not reach.
        QFont page_font = font;
        if (page_font.pointSizeF() <= 0)
            page_font.setPointSizeF(12);
        QTextDocument expected;
        expected.setDefaultFont(page_font);
        expected.setHtml(styled);
        QTextDocument quick;
        QVERIFY(load_styled_markdown(quick, markdown, font, dark));
        const QImage want = picture(expected);
        const QImage got = picture(quick);
        QCOMPARE(got.size(), want.size());
        QVERIFY(got == want);
        QCOMPARE(quick.toPlainText(), expected.toPlainText());
    }

    // A heading's identifier is an anchor on its first character; a Tamil letter with its vowel
    // sign must still be shaped as one cluster, not drawn as a letter and a dotted circle.
    void anchors_keep_letter_clusters_whole_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("cluster");
        QTest::newRow("heading") << "# நீலக் கடல்" << "நீ";
        QTest::newRow("heading with an id of its own") << "## க்ஷேத்திரம் {#place}" << "க்ஷே";
        QTest::newRow("footnote") << "Text[^n].\n\n[^n]: கௌரவம் here." << "கௌ";
    }
    void anchors_keep_letter_clusters_whole()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, cluster);
        QTextDocument doc;
        QVERIFY(load_styled_markdown(doc, markdown, QFont(QStringLiteral("Noto Sans Tamil"), 12), false));
        bool seen = false;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const qsizetype at = block.text().indexOf(cluster);
            if (at < 0)
                continue;
            seen = true;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const int start = it.fragment().position() - block.position();
                const int end = start + it.fragment().length();
                QVERIFY2(!(start > at && start < at + cluster.size()) && !(end > at && end < at + cluster.size()),
                         qPrintable(it.fragment().text()));
            }
        }
        QVERIFY(seen);
    }

    void token_formats_stay_inside_code_blocks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        const QString block = QStringLiteral("<div class=\"codehilite\"><pre>%1</pre></div>");
        QTest::newRow("tokens of a block")
            << block.arg("<span class=\"keyword\">def</span> f<span class=\"comment\"># c</span>")
            << block.arg("<font color=\"#008000\"><b>def</b></font> f<font color=\"#3d7b7b\"><i># c</i></font>");
        QTest::newRow("a span outside any block") << "<p><span class=\"keyword\">def</span></p>"
                                                  << "<p><span class=\"keyword\">def</span></p>";
        QTest::newRow("a kind the table does not know") << block.arg("<span class=\"odd\">x</span>")
                                                        << block.arg("<span class=\"odd\">x</span>");
        QTest::newRow("nested spans written by hand")
            << block.arg("<span class=\"keyword\"><span class=\"string\">s</span></span>")
            << block.arg("<span class=\"keyword\"><font color=\"#ba2121\">s</font></span>");
        QTest::newRow("a block left open") << "<div class=\"codehilite\"><pre><span class=\"keyword\">def</span>"
                                           << "<div class=\"codehilite\"><pre><span class=\"keyword\">def</span>";
    }
    void token_formats_stay_inside_code_blocks()
    {
        if (code_highlight_rules(CodeStyle::Default).isEmpty())
            QSKIP("This build has no code highlighter.");
        QFETCH(QString, html);
        QTEST(with_direct_token_formats(html, CodeStyle::Default), "expected");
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

    void code_and_marks_reach_the_rich_text_engine_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("comment");
        QTest::newRow("light uses default") << false << "#008000" << "#3d7b7b";
        QTest::newRow("dark uses monokai") << true << "#66d9ef" << "#75715e";
    }
    void code_and_marks_reach_the_rich_text_engine()
    {
        QFETCH(bool, dark);
        QTextDocument doc;
        doc.setHtml(fixture_html(dark));
        const std::optional<QTextCharFormat> keyword = format_of(doc, QStringLiteral("def"));
        QVERIFY(keyword);
        QTEST(keyword->foreground().color().name(), "keyword");
        const std::optional<QTextCharFormat> comment = format_of(doc, QStringLiteral(" a comment"));
        QVERIFY(comment);
        QTEST(comment->foreground().color().name(), "comment");
        const std::optional<QTextCharFormat> marked = format_of(doc, QStringLiteral("marked text"));
        QVERIFY(marked);
        QCOMPARE(marked->background().style(), Qt::SolidPattern);
        const std::optional<QTextCharFormat> abbreviation = format_of(doc, QStringLiteral("W3C"));
        QVERIFY(abbreviation);
        QCOMPARE(abbreviation->toolTip(), QStringLiteral("World Wide Web Consortium"));
    }

    void hostile_markdown_renders_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("deep quotes") << QString(20000, QLatin1Char('>')) + QStringLiteral(" x");
        QTest::newRow("deep lists") << QStringLiteral("- ").repeated(5000) + QStringLiteral("x");
        QTest::newRow("backticks") << QString(100000, QLatin1Char('`'));
        QTest::newRow("backtick runs") << QStringLiteral("`a ``b ").repeated(20000);
        QTest::newRow("brackets") << QString(50000, QLatin1Char('[')) + QString(50000, QLatin1Char(']'));
        QTest::newRow("emphasis") << QStringLiteral("*a _b ==c ~~d ").repeated(20000);
        QTest::newRow("equals") << QString(100000, QLatin1Char('='));
        QTest::newRow("unclosed everything")
            << QStringLiteral("```python\n<div>\n[link](\n<!--\n| a |\n|---\n*[X]: \n{#\n: \n==\n[^1\n<script>");
        QTest::newRow("many abbreviations")
            << QStringLiteral("*[A]: t\n\n") + QStringLiteral("A A A ").repeated(30000);
        QTest::newRow("many headings with contents") << QStringLiteral("[TOC]\n\n") + QStringLiteral("# a\n").repeated(5000);
        QTest::newRow("definition ladder") << QStringLiteral("t\n: d\n").repeated(20000);
    }
    void hostile_markdown_renders()
    {
        QFETCH(QString, markdown);
        const std::optional<QString> html = markdown_to_styled_html(markdown, QFont(), false);
        QVERIFY(html && html->contains(QLatin1String("<body>")));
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
