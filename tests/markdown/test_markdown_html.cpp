// SPDX-License-Identifier: GPL-3.0-or-later
// Markdown to styled HTML: the GitHub extensions, the page's style rules and colours for the
// screen and the PDF, the task-list boxes, and what the rich-text engine makes of the page.
#include "markdown/code_highlight.h"
#include "markdown/markdown_convert.h"
#include "markdown/markdown_html.h"
#include "markdown/markdown_page.h"
#include "markdown/preview_links.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPainter>
#include <QtMath>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QTextDocument>
#include <QTextFragment>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kavrel;

namespace {

// Renders through the styled path with a fixed Noto Sans 13 pt font, the size the page_styles rows
// expect. A failed conversion comes back as an empty string, so checks on it fail instead of
// reading an empty optional.
QString render(const QString& markdown, bool dark = false)
{
    const std::optional<QString> html = markdown_to_styled_html(markdown, QFont(QStringLiteral("Noto Sans"), 13), dark);
    return html.value_or(QString());
}

// The character format of the first fragment of the laid-out page that holds the text.
std::optional<QTextCharFormat> format_of(QTextDocument& doc, const QString& text)
{
    // Blocks and their fragments are walked in document order, and the first fragment containing
    // the text wins. Text split across two fragments is never found and gives nullopt.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
    return std::nullopt;
}

QString fixture_markdown()
{
    // The folder is fixed at build time through KAVREL_FIXTURES_DIR. If the file cannot be opened,
    // the empty text makes the fixture checks fail.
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
    // A fixed width makes both documents wrap alike, and the white fill makes equal layouts give
    // equal images.
    doc.setTextWidth(520);
    QImage image(520, qCeil(doc.size().height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
    return image;
}

// A small PNG of 7 by 5 pixels.
QByteArray png_bytes()
{
    // Its 7 by 5 size is what page_image must return for a shown image, which tells it apart from
    // the broken-image mark.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int count_of(const QString& text, const QString& what)
{
    // QString::count gives qsizetype; the cast lets QCOMPARE match it against int values.
    return static_cast<int>(text.count(what));
}

} // namespace

// Each private slot is one test; a slot ending in _data fills the rows that its namesake then runs
// once each.
class TestMarkdownHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void github_extensions_render()
    {
        // One document mixing a pipe table, strikethrough, a bare URL, a footnote, an inline raw
        // span, and two raw HTML blocks.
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
        // Inline raw HTML such as this span is passed through as written.
        QVERIFY(html.contains(QLatin1String("<span class=\"x\">raw</span>")));
        // Script and iframe are shown as text, never run or loaded.
        QVERIFY(!html.contains(QLatin1String("<script>")));
        // Only the opening angle bracket is escaped, which is enough for the tag to show as text.
        QVERIFY(html.contains(QLatin1String("&lt;script>")));
        QVERIFY(!html.contains(QLatin1String("<iframe")));
    }

    void extensions_render_data()
    {
        QTest::addColumn<QString>("expected");
        // Each row names one fragment that the fixture's rendering must contain; the test below
        // renders the fixture once per row.
        QTest::newRow("heading id and attribute class")
            << "<h1 id=\"getting-started\" class=\"intro\"><a name=\"getting-started\"></a>Getting Started</h1>";
        QTest::newRow("contents at the marker")
            << "<div class=\"toc\">\n<ul>\n<li><a href=\"#getting-started\">Getting Started</a></li>\n<ul>\n"
               "<li><a href=\"#lists-and-terms\">Lists and terms</a></li>\n"
               "<li><a href=\"#lists-and-terms-1\">Lists and terms</a></li>\n</ul>\n</ul>\n</div>";
        // The second heading with the same text gets «-1» added to its id, and the contents list
        // links to that id.
        QTest::newRow("repeated heading gets a unique id") << "<h2 id=\"lists-and-terms-1\">";
        QTest::newRow("definition list")
            << "<dl>\n<dt>Apple</dt>\n<dd>A fruit that grows on trees.\nOften red.</dd>\n"
               "<dt>Pear</dt>\n<dd>Another fruit.</dd>\n</dl>";
        QTest::newRow("abbreviations")
            << "<p>The <abbr title=\"Hyper Text Markup Language\">HTML</abbr> page follows the "
               "<abbr title=\"World Wide Web Consortium\">W3C</abbr> rules.</p>";
        QTest::newRow("paragraph attributes") << "<p id=\"para\" class=\"note\" lang=\"ta\">A paragraph with attributes.</p>";
        QTest::newRow("highlight and strikethrough") << "This is <mark>marked text</mark> and <del>struck text</del>.";
        // Task markers become the open and the checked symbol in plain list items.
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
        // The extension syntax itself must leave no trace: abbreviation definitions, the contents
        // marker and attribute lists are all consumed.
        QVERIFY(!html.contains(QLatin1String("*[HTML]")));
        QVERIFY(!html.contains(QLatin1String("[TOC]")));
        QVERIFY(!html.contains(QLatin1String("{#para")));
    }

    void extension_syntax_left_alone_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        // Each row is text that looks like extension syntax but must stay literal, or that shows
        // what is kept and what is dropped.
        QTest::newRow("equals signs in prose") << "a == b and c = d" << "<p>a == b and c = d</p>";
        QTest::newRow("unclosed highlight") << "==open" << "<p>==open</p>";
        QTest::newRow("braces that are no attribute list") << "f(x) {return 1}" << "<p>f(x) {return 1}</p>";
        QTest::newRow("attribute list alone") << "{.x}" << "<p>{.x}</p>";
        // The onclick attribute is dropped. The id from the heading text and the class from .c
        // stay.
        QTest::newRow("event handler dropped") << "# T {onclick=x .c}" << "<h1 id=\"t\" class=\"c\">";
        QTest::newRow("colon line without a term") << ": alone" << "<p>: alone</p>";
        QTest::newRow("unknown code language stays plain") << "```nosuchlang\nx < y\n```"
                                                          << "<pre><code class=\"language-nosuchlang\">x &lt; y\n</code></pre>";
        // Heading ids keep Tamil letters, and the space becomes a hyphen.
        QTest::newRow("tamil heading id") << "## தமிழ் நாடு" << "<h2 id=\"தமிழ்-நாடு\">";
        // «TAB» contains «TA», but only the separate word is marked.
        QTest::newRow("abbreviation only as a whole word") << "*[TA]: Tamil\n\nTAB TA" << "<p>TAB <abbr title=\"Tamil\">TA</abbr></p>";
    }
    void extension_syntax_left_alone()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        const QString page = render(markdown);
        QVERIFY2(page.contains(html), qPrintable(page));
    }

    // The forms each extension's documentation gives, and what writers type, read as meant.
    void writers_forms_render_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");

        // Markdown inside HTML blocks.
        QTest::newRow("markdown in a div")
            << "<div markdown=\"1\">\n*emphasis inside div*\n</div>\n"
            << "<div>\n<p><em>emphasis inside div</em></p>\n</div>\n";
        // markdown="1" or "block" reads the element's content as Markdown, nested elements
        // included, and leaves the attribute out of the output.
        QTest::newRow("markdown nested in markdown")
            << "<div class=\"outer\" markdown=\"1\">\n## Inside\n\n<div markdown=\"block\">\n- நன்றி\n</div>\n</div>\n"
            << "<div class=\"outer\">\n<h2 id=\"inside\"><a name=\"inside\"></a>Inside</h2>\n<div>\n<ul>\n<li>நன்றி</li>\n"
               "</ul>\n</div>\n</div>\n";
        // On a paragraph element the content is read as inline Markdown, so no inner <p> is made.
        QTest::newRow("markdown in a paragraph element is a span")
            << "<p markdown=\"1\">**strong** text</p>\n" << "<p><strong>strong</strong> text</p>\n";
        QTest::newRow("markdown span") << "<section markdown=\"span\">*a*</section>\n" << "<section><em>a</em></section>\n";
        // Without a markdown attribute, or with markdown="0", the content stays raw.
        QTest::newRow("raw html stays raw") << "<div>\n*raw*\n</div>\n" << "<div>\n*raw*\n</div>\n";
        QTest::newRow("markdown 0 stays raw") << "<div markdown=\"0\">\n*raw*\n</div>\n" << "<div>\n*raw*\n</div>\n";
        // Reference links defined outside the element resolve inside it.
        QTest::newRow("markdown in html finds the document's links")
            << "<div markdown=\"1\">\n[ref]\n</div>\n\n[ref]: https://example.org\n"
            << "<div>\n<p><a href=\"https://example.org\">ref</a></p>\n</div>\n";

        // Definition lists.
        QTest::newRow("tight definitions")
            << "Apple\n: A fruit.\n  Often red.\nPear\n: Another fruit.\n"
            << "<dl>\n<dt>Apple</dt>\n<dd>A fruit.\nOften red.</dd>\n<dt>Pear</dt>\n<dd>Another fruit.</dd>\n</dl>\n";
        // A tight definition puts its text straight into <dd>, an indented line continuing it. A
        // blank line before the colon wraps the definition in <p>.
        QTest::newRow("blank line before the definition")
            << "Apple\n\n:   Pomaceous fruit.\n" << "<dl>\n<dt>Apple</dt>\n<dd>\n<p>Pomaceous fruit.</p>\n</dd>\n</dl>\n";
        // Lines indented by four spaces continue the definition as further blocks: a paragraph, a
        // list, or, with eight spaces, a code block.
        QTest::newRow("definition of two paragraphs")
            << "Term\n:   First.\n\n    Second.\n" << "<dl>\n<dt>Term</dt>\n<dd>\n<p>First.</p>\n<p>Second.</p>\n</dd>\n</dl>\n";
        QTest::newRow("list under a definition")
            << "Term\n:   Items:\n\n    - one\n    - two\n"
            << "<dl>\n<dt>Term</dt>\n<dd>\n<p>Items:</p>\n<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n</dd>\n</dl>\n";
        QTest::newRow("code under a definition")
            << "Term\n:   Text.\n\n        code\n"
            << "<dl>\n<dt>Term</dt>\n<dd>\n<p>Text.</p>\n<pre><code>code\n</code></pre>\n</dd>\n</dl>\n";
        QTest::newRow("two terms, one definition")
            << "Term one\nTerm two\n:   Shared.\n" << "<dl>\n<dt>Term one</dt>\n<dt>Term two</dt>\n<dd>Shared.</dd>\n</dl>\n";
        QTest::newRow("two definitions, one term")
            << "Term\n: First.\n: Second.\n" << "<dl>\n<dt>Term</dt>\n<dd>First.</dd>\n<dd>Second.</dd>\n</dl>\n";
        QTest::newRow("tamil definition") << "தமிழ்\n: மொழி\n" << "<dl>\n<dt>தமிழ்</dt>\n<dd>மொழி</dd>\n</dl>\n";

        // Attribute lists.
        QTest::newRow("attributes on emphasis, strong and code")
            << "Some *inline*{.a}, **strong**{: #s} and `code`{.c}.\n"
            << "<p>Some <em class=\"a\">inline</em>, <strong id=\"s\">strong</strong> and <code class=\"c\">code</code>.</p>\n";
        // The list after a link's closing parenthesis adds a class and a title to the <a>, after
        // its href.
        QTest::newRow("attributes on a link")
            << "[link](https://example.org){: .external title=\"New\" }\n"
            << "<p><a href=\"https://example.org\" class=\"external\" title=\"New\">link</a></p>\n";
        QTest::newRow("attributes on an image")
            << "![img](x.png){: width=\"100\"}\n" << "<p><img src=\"x.png\" alt=\"img\" width=\"100\" /></p>\n";
        QTest::newRow("attributes on table cells")
            << "| A { .foo } | B |\n|---|---|\n| 1 {#one} | 2 |\n"
            << "<table>\n<thead>\n<tr>\n<th class=\"foo\">A</th>\n<th>B</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
               "<td id=\"one\">1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n";
        QTest::newRow("attributes on emphasis and links inside a cell")
            << "| A |\n|---|\n| *a*{.x} [l](https://u.org){: .e } |\n"
            << "<table>\n<thead>\n<tr>\n<th>A</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
               "<td><em class=\"x\">a</em> <a href=\"https://u.org\" class=\"e\">l</a></td>\n</tr>\n</tbody>\n</table>\n";
        QTest::newRow("attributes on a list item")
            << "- item {.li}\n- two\n" << "<ul>\n<li class=\"li\">item</li>\n<li>two</li>\n</ul>\n";
        QTest::newRow("attributes on a term") << "Term {.t}\n: def\n" << "<dl>\n<dt class=\"t\">Term</dt>\n<dd>def</dd>\n</dl>\n";
        // Braces inside a quoted value do not end the list.
        QTest::newRow("quoted value holding braces") << "Para {data-test='{}'}\n" << "<p data-test=\"{}\">Para</p>\n";
        // The unclosed quote runs up to the closing brace, and the space before the brace is not
        // kept in the value.
        QTest::newRow("unclosed quote runs to the brace")
            << "Para {: title=\"unclosed }\n" << "<p title=\"unclosed\">Para</p>\n";
        // The escaped asterisks become literal ones in the given id, which replaces the id made
        // from the heading text. The link to #*Foo* then matches it.
        QTest::newRow("given id replaces the heading's own")
            << "# Foo { id=\"\\*Foo\\*\" }\n\n[to](#*Foo*)\n"
            << "<h1 id=\"*Foo*\"><a name=\"*Foo*\"></a>Foo</h1>\n<p><a href=\"#*Foo*\">to</a></p>\n";
        QTest::newRow("list on a line of its own") << "Para\n{: .own }\n" << "<p class=\"own\">Para</p>\n";
        // class="b" replaces the .a before it, and .c is then added, giving «b c».
        QTest::newRow("class replaced, then added to") << "Para {.a class=\"b\" .c}\n" << "<p class=\"b c\">Para</p>\n";
        // An attribute with no name spoils the whole list, so it stays as text.
        QTest::newRow("malformed list stays text") << "Text {: =x }\n" << "<p>Text {: =x }</p>\n";
        // An attribute list after a fence sets the pre's id, and its class becomes the code's
        // language.
        QTest::newRow("attributes on a fence")
            << "``` { .nosuchlang #n }\na < b\n```\n"
            << "<pre id=\"n\"><code class=\"language-nosuchlang\">a &lt; b\n</code></pre>\n";

        // Abbreviations.
        QTest::newRow("abbreviation with a space before the colon")
            << "ABBR here.\n\n*[ABBR] : Abbreviation\n" << "<p><abbr title=\"Abbreviation\">ABBR</abbr> here.</p>\n";
        // The title may also follow a space before the colon or stand on the next line, and the
        // abbreviation may itself hold a closing bracket.
        QTest::newRow("abbreviation titled on the next line")
            << "ABBR here.\n\n*[ABBR]:\nAbbreviation\n" << "<p><abbr title=\"Abbreviation\">ABBR</abbr> here.</p>\n";
        QTest::newRow("abbreviation holding a bracket")
            << "a]b here.\n\n*[a]b]: Bracket\n" << "<p><abbr title=\"Bracket\">a]b</abbr> here.</p>\n";
        // A definition line inside a paragraph is removed and splits the paragraph in two; both
        // halves are marked.
        QTest::newRow("abbreviation defined inside a paragraph")
            << "Before ABBR\n*[ABBR]: Abbreviation\nafter ABBR\n"
            << "<p>Before <abbr title=\"Abbreviation\">ABBR</abbr></p>\n<p>after <abbr title=\"Abbreviation\">ABBR</abbr></p>\n";
        // A later definition with an empty quoted title removes the abbreviation.
        QTest::newRow("abbreviation removed") << "ABBR here.\n\n*[ABBR]: Abbreviation\n\n*[ABBR]: \"\"\n" << "<p>ABBR here.</p>\n";
        // A definition with no title is no definition, so its line stays as text.
        QTest::newRow("empty abbreviation stays text") << "ABBR here.\n\n*[ABBR]:\n" << "<p>ABBR here.</p>\n<p>*[ABBR]:</p>\n";
        // Only prose is marked: not the autolink, the image's alt text or the code span, though a
        // link's text is.
        QTest::newRow("abbreviations only in prose")
            << "HTML <https://HTML.org> ![HTML](h.png) `HTML` [HTML](https://example.org)\n\n*[HTML]: Hyper Text\n"
            << "<p><abbr title=\"Hyper Text\">HTML</abbr> <a href=\"https://HTML.org\">https://HTML.org</a> "
               "<img src=\"h.png\" alt=\"HTML\" /> <code>HTML</code> <a href=\"https://example.org\"><abbr "
               "title=\"Hyper Text\">HTML</abbr></a></p>\n";

        // Footnotes.
        QTest::newRow("footnotes in definition order, all listed")
            << "First[^b], then[^a], again[^b].\n\n[^a]: Note A.\n[^b]: Note B.\n[^c]: Never referenced.\n"
            << "<p>First<sup class=\"footnote-ref\"><a href=\"#fn-b\" id=\"fnref-b\" data-footnote-ref>2</a></sup>, "
               "then<sup class=\"footnote-ref\"><a href=\"#fn-a\" id=\"fnref-a\" data-footnote-ref>1</a></sup>, "
               "again<sup class=\"footnote-ref\"><a href=\"#fn-b\" id=\"fnref-b-2\" data-footnote-ref>2</a></sup>.</p>\n"
               "<section class=\"footnotes\" data-footnotes>\n<ol>\n"
               "<li id=\"fn-a\">\n<p>Note A. <a href=\"#fnref-a\" class=\"footnote-backref\" data-footnote-backref "
               "aria-label=\"Back to footnote 1\">\u21a9</a></p>\n</li>\n"
               "<li id=\"fn-b\">\n<p>Note B. <a href=\"#fnref-b\" class=\"footnote-backref\" data-footnote-backref "
               "aria-label=\"Back to footnote 2\">\u21a9</a> <a href=\"#fnref-b-2\" class=\"footnote-backref\" "
               "data-footnote-backref aria-label=\"Back to footnote 2\">\u21a9<sup class=\"footnote-ref\">2</sup></a></p>\n"
               "</li>\n<li id=\"fn-c\">\n<p>Never referenced.</p>\n</li>\n</ol>\n</section>\n";

        // Tables.
        QTest::newRow("pipe inside a code span in a cell")
            << "| A | B |\n|---|---|\n| `word |2` | x |\n"
            << "<table>\n<thead>\n<tr>\n<th>A</th>\n<th>B</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
               "<td><code>word |2</code></td>\n<td>x</td>\n</tr>\n</tbody>\n</table>\n";
        // A pipe inside a code span does not split its cell. A body row that starts with spaces
        // and a pipe has an empty first cell.
        QTest::newRow("leading pipe keeps the empty cell")
            << "A | B\n--|--\n   | Q |\n"
            << "<table>\n<thead>\n<tr>\n<th>A</th>\n<th>B</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
               "<td></td>\n<td>Q</td>\n</tr>\n</tbody>\n</table>\n";
        // Inside a fenced block, table syntax is code and stays as typed.
        QTest::newRow("table rows in a code block stay as typed")
            << "```\n| `a|b` |\n|---|\n```\n" << "<pre><code>| `a|b` |\n|---|\n</code></pre>\n";
    }
    // In the footnote row, numbers follow definition order, not first use: a is defined first, so
    // it is 1, though b is cited first. The second citation of b gets the id fnref-b-2 and its own
    // back-link carrying a superscript 2. Note c, never cited, is still listed, with no back-link.
    void writers_forms_render()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        // markdown_to_html gives the page body without the style header, and the whole output is
        // compared exactly.
        QCOMPARE(markdown_to_html(markdown).value_or(QString()), html);
    }

    void page_styles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("rules");
        // The light rows are the colours used for the PDF.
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
        // The dark rows use lighter text and links, and darker code, quote and table backgrounds.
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
        // The style sheet opens the page.
        QVERIFY(html.startsWith(QLatin1String("<html><head><style>\n")));
        const QStringList lines = html.split(QLatin1Char('\n'));
        // One rule a line, in the page's order, the headings' sizes between body and links.
        qsizetype last = 0;
        // indexOf gives -1 for a missing rule, and each rule found must lie below the one before.
        // Starting from 0 also puts the first rule below the page's opening line.
        for (const QString& rule : rules) {
            const qsizetype at = lines.indexOf(rule);
            QVERIFY2(at > last, qPrintable(rule));
            last = at;
        }
        // The first heading's rule is checked only for presence, not for its place.
        QVERIFY(lines.contains(QLatin1String("h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }")));
        // The body comes last, after the whole style sheet.
        QVERIFY(html.endsWith(QLatin1String("<body><p>text</p>\n</body></html>")));
    }

    // On the rendered page a list item's number stands on the baseline of the item's first
    // line, and the cells of a table row stand on one baseline, for Tamil, Latin and mixed text.
    // Baselines are read from the drawn glyphs: the words have nothing below the baseline.
    void markers_and_cells_share_the_baseline_data()
    {
        // Two sizes, so a fault that grows with the font shows up.
        QTest::addColumn<int>("points");
        QTest::newRow("12 pt") << 12;
        QTest::newRow("24 pt") << 24;
    }
    void markers_and_cells_share_the_baseline()
    {
        QFETCH(int, points);
        QFont font;
        font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Tamil")});
        font.setPointSize(points);
        const QString markdown = QStringLiteral(
            "1. இலக்கியம் அமரன்\n2. Common cane ice\n3. 2024 Coimbatore அமரன்\n\n"
            "| Year | City | Note |\n|---|---|---|\n| 2024 | Coimbatore | இலக்கியம் |\n| அமரன் | 1999 | Tamil |\n");
        QTextDocument doc;
        QVERIFY(load_styled_markdown(doc, markdown, font, false));
        // The page is laid out 900 pixels wide and drawn whole on white.
        doc.setTextWidth(900);
        QImage image(900, qCeil(doc.size().height()), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            doc.drawContents(&painter);
        }
        // The row below the lowest ink most columns of [x0, x1) share, within rows [y0, y1).
        const auto baseline = [&image](int x0, int x1, int y0, int y1) {
            QHash<int, int> counts;
            // For each column, the scan goes from the bottom row up and stops at the first pixel
            // darker than grey 110, that column's lowest ink. The row that most columns stop on is
            // taken as the baseline.
            for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
                for (int y = std::min(image.height(), y1) - 1; y >= std::max(0, y0); --y) {
                    if (qGray(image.pixel(x, y)) < 110) {
                        ++counts[y];
                        break;
                    }
                }
            }
            int best = -1;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                if (best < 0 || it.value() > counts.value(best))
                    best = it.key();
            }
            // The result is the row just below that ink. A range with no ink at all gives -1 + 1 =
            // 0.
            return best + 1;
        };
        QAbstractTextDocumentLayout* layout = doc.documentLayout();
        QList<QPair<int, int>> cells; // (row top, baseline) of each table cell
        int list_items = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block);
            // Only each block's first line is measured, from its top to its bottom in page
            // coordinates.
            const QTextLine first = block.layout()->lineAt(0);
            const int top = qFloor(rect.top() + first.y());
            const int bottom = qCeil(rect.top() + first.y() + first.height());
            const int text_left = qFloor(rect.left() + first.x());
            if (block.textList()) {
                ++list_items;
                const int text = baseline(text_left, 900, top, bottom);
                // The number stands left of the item's text, so the 60 pixels before the text's
                // start are searched for it.
                const int marker = baseline(text_left - 60, text_left - 1, top, bottom);
                // One pixel of difference is allowed for rounding.
                QVERIFY2(std::abs(text - marker) <= 1, qPrintable(QStringLiteral("%1: number on %2, text on %3")
                                                                      .arg(block.text())
                                                                      .arg(marker)
                                                                      .arg(text)));
            } else if (QTextCursor(block).currentTable()) {
                // Cells are kept in the order the walk meets them; the check below groups them
                // three at a time.
                cells.append({qRound(rect.top()), baseline(text_left, qCeil(rect.right()), top, bottom)});
            }
        }
        // Three list items, and a table of three columns and three rows, the header row included,
        // giving 9 cells.
        QCOMPARE(list_items, 3);
        QCOMPARE(cells.size(), 9);
        // Rows 1 and 2, the body rows, are checked: each cell must lie within one pixel of its
        // row's first cell.
        for (int row = 1; row < 3; ++row) {
            const QList<QPair<int, int>> three = cells.mid(row * 3, 3);
            for (const auto& cell : three) {
                QVERIFY2(std::abs(cell.second - three.first().second) <= 1,
                         qPrintable(QStringLiteral("row %1: baselines %2, %3, %4")
                                        .arg(row)
                                        .arg(three[0].second)
                                        .arg(three[1].second)
                                        .arg(three[2].second)));
            }
        }
    }

    // The page is set in the editor's pair: the Latin family, then the Tamil one.
    void page_takes_the_font_pair()
    {
        QFont font;
        font.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("Noto Serif Tamil")});
        font.setPointSize(24);
        const QString html = markdown_to_styled_html(QStringLiteral("# தலைப்பு"), font, false).value_or(QString());
        // The families are joined with a comma in the body rule, the Latin one first.
        QVERIFY(html.contains(
            QLatin1String("body { font-family: Noto Serif, Noto Serif Tamil; font-size: 24pt; color: #202124; }")));
    }

    void font_without_point_size_gets_twelve()
    {
        // A pixel-sized font has no point size, so the body rule falls back to 12 pt.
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
        // This font has only a pixel size, which exercises the 12-point fallback in both pages.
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
        // Raw HTML tables, one with its own cellpadding and a > inside a quoted attribute, and a
        // pipe table with a right-aligned column, are added to the fixture.
        const QString markdown = fixture_markdown() +
                                 QStringLiteral("\n\n<table><tr><td>raw</td><td>cells</td></tr></table>\n\n"
                                                "<table cellpadding=\"2\" title=\"a > b\"><tr><td>own</td></tr></table>\n\n"
                                                "### Third\n\n| a | b |\n|---|--:|\n| 1 | 2 |\n");
        QString styled = markdown_to_styled_html(markdown, font, dark).value_or(QString());
        QVERIFY(styled.contains(QLatin1String("codehilite")));
        // The extra rule goes just before the style sheet closes.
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
        // Sizes are compared first, so a height mismatch reports itself. Then every pixel is
        // compared, then the plain text.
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
            // at is the cluster's first code unit in the block.
            const qsizetype at = block.text().indexOf(cluster);
            if (at < 0)
                continue;
            seen = true;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const int start = it.fragment().position() - block.position();
                const int end = start + it.fragment().length();
                // No fragment may start or end strictly inside the cluster. A boundary at its
                // first unit, or just past its last, is allowed, since the cluster then lies
                // within one fragment.
                QVERIFY2(!(start > at && start < at + cluster.size()) && !(end > at && end < at + cluster.size()),
                         qPrintable(it.fragment().text()));
            }
        }
        // Fails if no block held the cluster, so the loop cannot pass by finding nothing.
        QVERIFY(seen);
    }

    void token_formats_stay_inside_code_blocks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // Each row fills %1 with its spans.
        const QString block = QStringLiteral("<div class=\"codehilite\"><pre>%1</pre></div>");
        // Known token kinds inside a code block become direct font colour, bold and italic markup.
        QTest::newRow("tokens of a block")
            << block.arg("<span class=\"keyword\">def</span> f<span class=\"comment\"># c</span>")
            << block.arg("<font color=\"#008000\"><b>def</b></font> f<font color=\"#3d7b7b\"><i># c</i></font>");
        // Spans are left as written outside a block, with an unknown kind, or in a block never
        // closed. With hand-nested spans, only the inner one is rewritten.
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
        // Without highlighting rules there is nothing to rewrite, so the test is skipped.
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
        // The ==marked== part is rendered but not looked at here.
        doc.setHtml(render(QStringLiteral("plain [link](https://example.org) ==marked== ~~struck~~"), dark));
        const std::optional<QTextCharFormat> plain = format_of(doc, QStringLiteral("plain"));
        QVERIFY(plain);
        QTEST(plain->foreground().color().name(), "text");
        const std::optional<QTextCharFormat> link = format_of(doc, QStringLiteral("link"));
        // The link's fragment must be an anchor and also carry the link colour.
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
        // Keyword and comment colours differ by theme, one pair per row.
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
        // The leading space matches the fragment that holds the fixture's comment text.
        const std::optional<QTextCharFormat> comment = format_of(doc, QStringLiteral(" a comment"));
        QVERIFY(comment);
        QTEST(comment->foreground().color().name(), "comment");
        const std::optional<QTextCharFormat> marked = format_of(doc, QStringLiteral("marked text"));
        QVERIFY(marked);
        // Marked text must have a filled background, and an abbreviation's title must reach its
        // tooltip.
        QCOMPARE(marked->background().style(), Qt::SolidPattern);
        const std::optional<QTextCharFormat> abbreviation = format_of(doc, QStringLiteral("W3C"));
        QVERIFY(abbreviation);
        QCOMPARE(abbreviation->toolTip(), QStringLiteral("World Wide Web Consortium"));
    }

    void hostile_markdown_renders_data()
    {
        QTest::addColumn<QString>("markdown");
        // Each row stresses the parser with depth, length, repetition or unclosed syntax.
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
        // Four hundred term and definition pairs, each indented two spaces more than the last, the
        // deepest by 798.
        QTest::newRow("nested definitions")
            << [] {
                   QString text;
                   for (int i = 0; i < 400; ++i)
                       text += QString(i * 2, QLatin1Char(' ')) + QStringLiteral("t\n") + QString(i * 2, QLatin1Char(' ')) +
                               QStringLiteral(": d\n");
                   return text;
               }();
        QTest::newRow("nested markdown elements")
            << QStringLiteral("<div markdown=\"1\">\n").repeated(20000) + QStringLiteral("*x*\n") +
                   QStringLiteral("</div>\n").repeated(20000);
        QTest::newRow("markdown elements in a row")
            << QStringLiteral("<div markdown=\"1\">*a* <p markdown=\"1\">x</p></div>\n").repeated(5000);
        QTest::newRow("unclosed markdown elements") << QStringLiteral("<div markdown=\"1\"><p markdown=\"span\">").repeated(5000);
        QTest::newRow("huge attribute list") << QStringLiteral("# h {") + QStringLiteral(".a #b c=d ").repeated(20000) + QStringLiteral("}");
        QTest::newRow("many unclosed lists on a line") << QStringLiteral("p ") + QStringLiteral("{a=\"").repeated(50000) + QStringLiteral("}");
        QTest::newRow("unclosed quotes in attribute lists")
            << QStringLiteral("*a*{: x=\"{ ").repeated(20000) + QStringLiteral("\n\n| a {b='c |\n|---|\n");
        QTest::newRow("many abbreviation lines") << QStringLiteral("*[A] :\nt\nA ").repeated(10000);
        QTest::newRow("many footnotes")
            << QStringLiteral("x[^a] ").repeated(5000) + QStringLiteral("\n\n") + QStringLiteral("[^a]: n\n[^b]: m\n").repeated(5000);
        QTest::newRow("table rows with code spans")
            << QStringLiteral("| `a|b` | c |\n|---|---|\n") + QStringLiteral("| ``x|`y`` | `z \n").repeated(20000);
    }
    void hostile_markdown_renders()
    {
        QFETCH(QString, markdown);
        const std::optional<QString> html = markdown_to_styled_html(markdown, QFont(), false);
        // The only demand is that conversion returns a page with a body.
        QVERIFY(html && html->contains(QLatin1String("<body>")));
    }

    void table_of_contents_stands_at_the_first_marker_only()
    {
        // 3,000 markers above 3,000 headings: one list of contents, not one a marker.
        const QString markdown = QStringLiteral("[TOC]\n\n").repeated(3000) + QStringLiteral("# Part\n\ntext\n\n").repeated(3000);
        const std::optional<QString> html = markdown_to_html(markdown);
        QVERIFY(html);
        QCOMPARE(count_of(*html, QStringLiteral("class=\"toc\"")), 1);
        // Three thousand headings named «Part» take the ids part, then part-1 up to part-2999. A
        // link to the last one therefore appears exactly once, in the single contents list.
        QCOMPARE(count_of(*html, QStringLiteral("<a href=\"#part-2999\">")), 1);
        QVERIFY(!html->contains(QLatin1String("[TOC]")));
        // The contents come where the first marker stood, before the first heading.
        QVERIFY(html->indexOf(QLatin1String("class=\"toc\"")) < html->indexOf(QLatin1String("<h1")));
        // The page grows with the document, not with its square.
        QVERIFY2(html->size() < 2'000'000, qPrintable(QString::number(html->size())));
    }

    void deep_nesting_is_flattened_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("levels");
        // MARKDOWN_NESTING_LIMIT is the deepest level kept, so every row at or past it expects
        // exactly that depth.
        const int limit = MARKDOWN_NESTING_LIMIT;
        QTest::newRow("quotes at the limit") << QString(limit, QLatin1Char('>')) + QStringLiteral(" deep") << limit;
        QTest::newRow("one quote past it") << QString(limit + 1, QLatin1Char('>')) + QStringLiteral(" deep") << limit;
        QTest::newRow("10,000 quotes") << QString(10000, QLatin1Char('>')) + QStringLiteral(" deep") << limit;
        QTest::newRow("10,000 list levels") << QStringLiteral("- ").repeated(10000) + QStringLiteral("deep") << limit;
        QTest::newRow("ordered lists") << QStringLiteral("1. ").repeated(3000) + QStringLiteral("deep") << limit;
        QTest::newRow("quotes in lists") << QStringLiteral("- > ").repeated(3000) + QStringLiteral("deep") << limit;
        // Lists three deep and quotes two deep are separate, so the deepest count is 3.
        QTest::newRow("shallow lists stay")
            << QStringLiteral("- a\n  - b\n    - c\n\n> q\n>\n> > deep\n") << 3;
    }
    void deep_nesting_is_flattened()
    {
        QFETCH(QString, markdown);
        QFETCH(int, levels);
        const std::optional<QString> html = markdown_to_html(markdown);
        QVERIFY(html);
        const int depth_seen = [&] {
            int depth = 0, deepest = 0;
            // \b keeps longer tag names that begin alike from counting. An opening tag adds a
            // level and a closing tag takes one away.
            static const QRegularExpression tag(QStringLiteral("<(/?)(blockquote|ul|ol)\\b"));
            for (auto it = tag.globalMatch(*html); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                depth += m.captured(1).isEmpty() ? 1 : -1;
                deepest = std::max(deepest, depth);
            }
            return deepest;
        }();
        QCOMPARE(depth_seen, levels);
        // What stood deeper is still there, at the deepest level kept.
        QVERIFY(html->contains(QLatin1String("deep")));
        // Equal counts of opening and closing tags show the flattening left the tags balanced.
        QCOMPARE(count_of(*html, QStringLiteral("<blockquote")), count_of(*html, QStringLiteral("</blockquote>")));
        QCOMPARE(count_of(*html, QStringLiteral("<ul")), count_of(*html, QStringLiteral("</ul>")));
    }

    void raw_html_after_blocks_the_engine_cannot_draw_is_shown_data()
    {
        QTest::addColumn<QString>("block");
        QTest::newRow("form") << QStringLiteral("<form action=\"x\">\n<input name=\"a\">\n<button>Go</button>\n</form>");
        QTest::newRow("svg") << QStringLiteral("<svg width=\"10\" height=\"10\"><title>t</title><circle r=\"4\"/></svg>");
        QTest::newRow("script") << QStringLiteral("<script>alert(1)</script>");
        QTest::newRow("iframe") << QStringLiteral("<iframe src=\"https://example.org\"></iframe>");
        QTest::newRow("style") << QStringLiteral("<style>p { color: red }</style>");
        QTest::newRow("textarea") << QStringLiteral("<textarea>typed</textarea>");
        QTest::newRow("select") << QStringLiteral("<select><option>one</option></select>");
        QTest::newRow("object") << QStringLiteral("<object data=\"x.swf\"><param name=\"a\"></object>");
        QTest::newRow("unclosed svg") << QStringLiteral("<svg><g>");
        QTest::newRow("unclosed title") << QStringLiteral("<title>never closed");
        QTest::newRow("style sheet link") << QStringLiteral("<link rel=\"stylesheet\" href=\"site.css\">");
        QTest::newRow("head") << QStringLiteral("<head>\n<meta charset=\"utf-8\">");
        QTest::newRow("inline link element") << QStringLiteral("Text with <link href=\"x\"> inside");
        QTest::newRow("math") << QStringLiteral("<math><mi>x</mi></math>");
        QTest::newRow("svg across blocks") << QStringLiteral("<svg>\n\n<g>\n\n</g>\n\n</svg>");
    }
    void raw_html_after_blocks_the_engine_cannot_draw_is_shown()
    {
        QFETCH(QString, block);
        // The block sits between a heading and later content of several kinds; every later piece
        // of text must survive into the document.
        const QString markdown = QStringLiteral("# Before\n\n") + block +
                                 QStringLiteral("\n\n<div>First after</div>\n\n[a link](https://example.org)\n\n"
                                                "<div><p>Second after</p></div>\n\nLast paragraph\n");
        QTextDocument doc;
        QVERIFY(load_styled_markdown(doc, markdown, QFont(), false));
        const QString text = doc.toPlainText();
        // A failure names the missing text and shows the whole plain text.
        for (const char* wanted : {"Before", "First after", "a link", "Second after", "Last paragraph"})
            QVERIFY2(text.contains(QLatin1String(wanted)), qPrintable(QStringLiteral("%1 missing from:\n%2").arg(QLatin1String(wanted), text)));
    }

    void undrawable_html_goes_alone_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("kept");
        // Head tags are removed alone, and the text between them stays. Drawings go with all their
        // content, with nesting counted.
        QTest::newRow("head tags alone") << "a<link rel=\"x\">b<head>c</head>d<meta x>e" << "abcde";
        QTest::newRow("a drawing with its content") << "a<svg width=\"1\"><text>t</text></svg>b" << "ab";
        QTest::newRow("nested drawings") << "a<svg><svg></svg>x</svg>b" << "ab";
        // A drawing never closed loses only its opening tag, so what follows stays.
        QTest::newRow("never closed: the opening tag alone") << "a<svg>b<p>c</p>" << "ab<p>c</p>";
        QTest::newRow("inner never closed") << "a<svg><svg>x</svg>b" << "ab";
        QTest::newRow("stray end tag") << "a</svg>b" << "ab";
        QTest::newRow("self-closing") << "a<math/>b" << "ab";
        QTest::newRow("quoted greater-than") << "a<link title=\"x>y\">b" << "ab";
        // Tag names match regardless of case.
        QTest::newRow("capitals") << "a<SVG>x</Svg>b<LINK>c" << "abc";
        // Names that only start like an undrawable tag stay untouched, as do tags in comments,
        // escaped text and a tag left unterminated.
        QTest::newRow("names that only begin alike") << "<linked>a</linked><svgx>b</svgx><p>c</p>"
                                                     << "<linked>a</linked><svgx>b</svgx><p>c</p>";
        QTest::newRow("in a comment") << "a<!-- <link> -->b" << "a<!-- <link> -->b";
        QTest::newRow("escaped text") << "&lt;link&gt; &lt;svg>" << "&lt;link&gt; &lt;svg>";
        QTest::newRow("unterminated tag") << "a<link rel=\"x" << "a<link rel=\"x";
    }
    void undrawable_html_goes_alone()
    {
        QFETCH(QString, html);
        QTEST(without_undrawable_html(html), "kept");
    }

    void highlight_cache_is_bounded_by_bytes()
    {
        // A long block edited key by key makes a new entry, as long as the block, at each rendering.
        const QString block = QStringLiteral("plain words of a long code block\n").repeated(16000);
        // Each block is 33 characters times 16,000 lines, or 528,000 characters. The edit number
        // makes every block a new entry, and the cache must stay within CODE_HIGHLIGHT_CACHE_BYTES
        // after each one.
        for (int edit = 0; edit < 24; ++edit) {
            QVERIFY(highlight_code(QStringLiteral("markdown"), block + QString::number(edit)));
            QVERIFY2(code_highlight_cache_bytes() <= CODE_HIGHLIGHT_CACHE_BYTES,
                     qPrintable(QString::number(code_highlight_cache_bytes())));
        }
        // The newest entries are kept all the same.
        QVERIFY(code_highlight_cache_bytes() > CODE_HIGHLIGHT_CACHE_BYTES / 2);
        // A block larger than the whole cache is highlighted, and not kept.
        const qsizetype before = code_highlight_cache_bytes();
        // Half the cap, counted in characters; the check is only that the cache does not grow.
        const QString huge(CODE_HIGHLIGHT_CACHE_BYTES / 2, QLatin1Char('x'));
        QVERIFY(highlight_code(QStringLiteral("markdown"), huge));
        QVERIFY(code_highlight_cache_bytes() <= before);
    }

    void page_images_come_through_the_gate_data()
    {
        QTest::addColumn<QString>("reference"); // {dir} is the document's folder, {out} a folder beside it
        QTest::addColumn<bool>("shown");
        // Regular images inside the document's folder are shown, whether reached by a relative
        // path, an absolute path, a file URL or a link pointing inside. A data URL is shown too.
        QTest::newRow("regular file") << "pic.png" << true;
        QTest::newRow("below the folder") << "img/pic.png" << true;
        QTest::newRow("absolute path inside") << "{dir}/img/pic.png" << true;
        QTest::newRow("file URL inside") << "file://{dir}/pic.png" << true;
        QTest::newRow("link to a file inside") << "inner-link.png" << true;
        QTest::newRow("dot-dot back inside") << "img/../pic.png" << true;
        QTest::newRow("data URL") << "data:image/png;base64,{png}" << true;
        // Everything else gets the broken-image mark: paths outside the folder, links pointing
        // outside, special files, a folder, an oversize file, a non-image, a missing file, system
        // paths, web addresses, and a relative path when no folder is given.
        QTest::newRow("outside the folder") << "../out/pic.png" << false;
        QTest::newRow("absolute path outside") << "{out}/pic.png" << false;
        QTest::newRow("link to a file outside") << "outer-link.png" << false;
        QTest::newRow("FIFO") << "fifo.png" << false;
        QTest::newRow("link to a FIFO") << "fifo-link.png" << false;
        QTest::newRow("device") << "zero-device.png" << false;
        QTest::newRow("folder") << "img" << false;
        QTest::newRow("too large") << "large.png" << false;
        QTest::newRow("not an image") << "notes.txt" << false;
        QTest::newRow("missing") << "gone.png" << false;
        QTest::newRow("system device") << "/dev/zero" << false;
        QTest::newRow("file URL of a system device") << "file:///dev/urandom" << false;
        QTest::newRow("proc") << "/proc/self/environ" << false;
        QTest::newRow("web address") << "https://example.org/pic.png" << false;
        QTest::newRow("no folder given") << "{nofolder}pic.png" << false;
    }
    void page_images_come_through_the_gate()
    {
        QFETCH(QString, reference);
        QFETCH(bool, shown);
        // The temporary folder is removed with its contents when root goes out of scope.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString dir = root.filePath(QStringLiteral("doc"));
        const QString out = root.filePath(QStringLiteral("out"));
        // doc/ holds img/, and out/ sits beside it; each gets the same PNG.
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/img")) && QDir().mkpath(out));
        const QByteArray png = png_bytes();
        QVERIFY(write_file(dir + QStringLiteral("/pic.png"), png));
        QVERIFY(write_file(dir + QStringLiteral("/img/pic.png"), png));
        QVERIFY(write_file(out + QStringLiteral("/pic.png"), png));
        QVERIFY(write_file(dir + QStringLiteral("/notes.txt"), "not an image"));
        QVERIFY(QFile::link(dir + QStringLiteral("/pic.png"), dir + QStringLiteral("/inner-link.png")));
        QVERIFY(QFile::link(out + QStringLiteral("/pic.png"), dir + QStringLiteral("/outer-link.png")));
        // A FIFO named like an image, and a link to it.
        QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo.png")).constData(), 0600), 0);
        QVERIFY(QFile::link(dir + QStringLiteral("/fifo.png"), dir + QStringLiteral("/fifo-link.png")));
        // The null device's numbers, made here (the test runs as root in CI).
        QCOMPARE(::mknod(QFile::encodeName(dir + QStringLiteral("/zero-device.png")).constData(), S_IFCHR | 0600,
                         makedev(1, 5)),
                 0);
        {
            QFile large(dir + QStringLiteral("/large.png"));
            QVERIFY(large.open(QIODevice::WriteOnly) && large.write(png) == png.size());
            // Growing the file one byte past PAGE_IMAGE_MAX_BYTES makes it too large while it
            // still begins with a real PNG.
            QVERIFY(large.resize(PAGE_IMAGE_MAX_BYTES + 1));
        }
        // {nofolder} only flags a call without a folder. {dir} and {out} become the two folders,
        // and {png} becomes the image in Base64.
        const bool no_folder = reference.startsWith(QLatin1String("{nofolder}"));
        reference.remove(QStringLiteral("{nofolder}"));
        reference.replace(QStringLiteral("{dir}"), dir).replace(QStringLiteral("{out}"), out);
        reference.replace(QStringLiteral("{png}"), QString::fromLatin1(png.toBase64()));

        const QImage image = page_image(QUrl(reference), no_folder ? std::nullopt : std::optional<QString>(dir));
        // Shown means the 7 by 5 image; refused means exactly the broken-image mark.
        QCOMPARE(image.size(), shown ? QSize(7, 5) : broken_image_mark().size());
        if (!shown)
            QCOMPARE(image, broken_image_mark());

        // The same reference in a page, as Markdown and as raw HTML: the page draws what the
        // gate gave, and the layout reads no file of its own.
        for (const QString& markdown : {QStringLiteral("![x](<%1>)\n").arg(reference),
                                        QStringLiteral("<img src=\"%1\">\n").arg(reference.toHtmlEscaped())}) {
            // The angle brackets let the Markdown destination hold any spaces in the temporary
            // path, and the HTML form escapes the reference.
            MarkdownPage page(no_folder ? std::nullopt : std::optional<QString>(dir));
            QVERIFY(load_styled_markdown(page, markdown, QFont(), false));
            // load_images fills the page's images through the gate. The resource under the image's
            // name must have the size the gate gave.
            page.load_images();
            QString name;
            for (QTextBlock block = page.begin(); block.isValid() && name.isEmpty(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isImageFormat())
                        name = it.fragment().charFormat().toImageFormat().name();
            QVERIFY2(!name.isEmpty(), qPrintable(markdown));
            const QVariant resource = page.resource(QTextDocument::ImageResource, QUrl(name));
            QCOMPARE(resource.value<QImage>().size(), image.size());
            page.setTextWidth(400);
            QImage drawn(400, 100, QImage::Format_RGB32);
            QPainter painter(&drawn);
            // Painting the page with that resource must complete.
            page.drawContents(&painter);
        }
    }

    void preview_links_are_sorted_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("folder"); // empty: an untitled document
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("target");
        // Actions are stored as ints so the test rows can hold them.
        const int desktop = int(PreviewLinkAction::Desktop), anchor = int(PreviewLinkAction::Anchor),
                  document = int(PreviewLinkAction::Document), refuse = int(PreviewLinkAction::Refuse);
        const QString docs = QStringLiteral("/home/writer/docs");
        QTest::newRow("https") << "https://example.org/a?b=c" << docs << desktop << "https://example.org/a?b=c";
        QTest::newRow("http") << "http://example.org" << docs << desktop << "http://example.org";
        // The target holds the URL in normalised form, its scheme lowercased.
        QTest::newRow("scheme in capitals") << "HTTPS://example.org/" << docs << desktop << "https://example.org/";
        QTest::newRow("mailto") << "mailto:writer@example.org" << docs << desktop << "mailto:writer@example.org";
        // An anchor's target is the heading id without the #. A relative file resolves against the
        // folder, its fragment dropped and ../ going up a level.
        QTest::newRow("heading") << "#getting-started" << docs << anchor << "getting-started";
        QTest::newRow("Tamil heading") << "#நீலக்-கடல்" << QString() << anchor << "நீலக்-கடல்";
        QTest::newRow("relative Markdown file") << "notes/next.md" << docs << document << docs + "/notes/next.md";
        QTest::newRow("relative with a heading") << "next.md#part-two" << docs << document << docs + "/next.md";
        QTest::newRow(".markdown in capitals") << "Next.MARKDOWN" << docs << document << docs + "/Next.MARKDOWN";
        QTest::newRow("text file") << "../plain.txt" << docs << document << "/home/writer/plain.txt";
        QTest::newRow("absolute Markdown path") << "/srv/book/ch1.md" << docs << document << "/srv/book/ch1.md";
        // File URLs are percent-decoded into the path.
        QTest::newRow("file URL of a Markdown file") << "file:///srv/book/ch%202.md" << docs << document << "/srv/book/ch 2.md";
        QTest::newRow("Tamil file name") << "அத்தியாயம்.md" << docs << document << docs + "/அத்தியாயம்.md";
        // A refused link keeps the link itself as its target; the data URL shows the encoded form
        // that QUrl gives it.
        QTest::newRow("javascript") << "javascript:alert(1)" << docs << refuse << "javascript:alert(1)";
        QTest::newRow("file URL of passwd") << "file:///etc/passwd" << docs << refuse << "file:///etc/passwd";
        QTest::newRow("executable") << "/usr/bin/xterm" << docs << refuse << "/usr/bin/xterm";
        QTest::newRow("relative script") << "run.sh" << docs << refuse << "run.sh";
        QTest::newRow("desktop entry") << "file:///tmp/evil.desktop" << docs << refuse << "file:///tmp/evil.desktop";
        QTest::newRow("Markdown over ftp") << "ftp://example.org/a.md" << docs << refuse << "ftp://example.org/a.md";
        QTest::newRow("file URL on another host") << "file://server/share/a.md" << docs << refuse << "file://server/share/a.md";
        QTest::newRow("data URL") << "data:text/html,<b>x</b>" << docs << refuse << "data:text/html,%3Cb%3Ex%3C/b%3E";
        QTest::newRow("web address without a host") << "http:next.md" << docs << refuse << "http:next.md";
        QTest::newRow("empty mail address") << "mailto:" << docs << refuse << "mailto:";
        QTest::newRow("empty heading") << "#" << docs << refuse << "#";
        QTest::newRow("a name that is only an extension") << "/srv/.md" << docs << refuse << "/srv/.md";
        // With no folder, a relative file cannot be resolved, so it is refused.
        QTest::newRow("relative file of an untitled document") << "next.md" << QString() << refuse << "next.md";
        QTest::newRow("smb share") << "smb://server/a.md" << docs << refuse << "smb://server/a.md";
    }
    void preview_links_are_sorted()
    {
        QFETCH(QString, link);
        QFETCH(QString, folder);
        // An empty folder column stands for an untitled document and is passed as nullopt.
        const PreviewLink sorted =
            classify_preview_link(QUrl(link), folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
        QTEST(int(sorted.action), "action");
        QTEST(sorted.target, "target");
    }

    void task_list_boxes_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("boxed");
        // Only [ ], [x] or [X] at the very start of a bare <li>, or of its first paragraph,
        // becomes a symbol, and the white space after it shrinks to one space. Markers later in
        // the item, other letters, paragraphs outside lists and items with attributes stay.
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
        // Through the whole renderer, Markdown task items come out as the same symbols.
        const QString html = render(QStringLiteral("- [ ] a\n- [x] b\n"));
        QVERIFY(html.contains(QStringLiteral("<li>\u2610 a</li>")));
        QVERIFY(html.contains(QStringLiteral("<li>\u2611 b</li>")));
    }
};

// QTEST_MAIN makes a main that creates the application object the fonts, images and painting need,
// then runs every private slot in turn.
QTEST_MAIN(TestMarkdownHtml)
#include "test_markdown_html.moc"
