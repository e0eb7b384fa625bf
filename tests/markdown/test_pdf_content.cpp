// SPDX-License-Identifier: GPL-3.0-or-later
// What the PDF exports print: the suggested file name, the text export's header and the
// fallback Markdown converter's rules.
#include "markdown/pdf_content.h"

#include <QFont>
#include <QTest>

using namespace kavrel;

class TestPdfContent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a document path, a default folder and the expected target. The folder is kept
    // and only the last extension is swapped for .pdf. An absent path becomes Untitled.pdf, and an
    // empty folder leaves a bare file name with no separator.
    void suggested_name_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << "/home/u/notes.txt" << "/docs" << "/docs/notes.pdf";
        QTest::newRow("untitled") << QString() << "/docs" << "/docs/Untitled.pdf";
        QTest::newRow("no extension") << "/home/u/README" << "/docs" << "/docs/README.pdf";
        // Only the final suffix goes, so "கதை.v2.md" keeps ".v2", and a non-Latin stem passes
        // through unchanged.
        QTest::newRow("last extension only") << "/home/u/கதை.v2.md" << "/docs" << "/docs/கதை.v2.pdf";
        QTest::newRow("no folder") << "/home/u/notes.txt" << QString() << "notes.pdf";
    }
    void suggested_name()
    {
        QFETCH(QString, document);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // An empty column stands for no document at all, so it becomes std::nullopt rather than an
        // empty path.
        const std::optional<QString> path = document.isEmpty() ? std::nullopt : std::optional<QString>(document);
        QCOMPARE(suggested_pdf_path(path, folder), expected);
    }

    void text_content_has_the_file_name_header()
    {
        // The expected header is the bare file name, a newline, 80 U+2500 box-drawing characters
        // and a blank line, followed by the text unchanged. With no path, the text alone comes
        // back.
        const QString rule(80, QChar(0x2500));
        QCOMPARE(text_pdf_content(QStringLiteral("/home/u/notes.txt"), QStringLiteral("a\nb")),
                 QStringLiteral("notes.txt\n") + rule + QStringLiteral("\n\na\nb"));
        QCOMPARE(text_pdf_content(std::nullopt, QStringLiteral("a\nb")), QStringLiteral("a\nb"));
    }

    void fallback_rules_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("html");
        // One to six leading hashes give h1 to h6, with or without a following space, and spaces
        // around the title are trimmed.
        QTest::newRow("h1 without space") << "#Title" << "<h1>Title</h1>";
        QTest::newRow("h2") << "## Two " << "<h2>Two</h2>";
        QTest::newRow("h3") << "### Three" << "<h3>Three</h3>";
        QTest::newRow("h4") << "####Four" << "<h4>Four</h4>";
        QTest::newRow("h5") << "##### Five" << "<h5>Five</h5>";
        QTest::newRow("h6") << "###### Six" << "<h6>Six</h6>";
        // With seven hashes, six make the h6 and the seventh stays as text, giving "<h6># x</h6>".
        QTest::newRow("seven signs") << "####### x" << "<h6># x</h6>";
        // A heading must start in the first column; a leading space makes the line a paragraph
        // with its spaces kept.
        QTest::newRow("indented is no heading") << " # not" << "<p> # not</p>";
        QTest::newRow("rule dashes") << "  --- " << "<hr>";
        QTest::newRow("rule stars") << "***" << "<hr>";
        QTest::newRow("rule underscores") << "___" << "<hr>";
        QTest::newRow("list item") << "  - item one " << "<li>item one</li>";
        // Taken with the next row, once one marker pair is converted, the other kinds of pair on
        // the same line are left literal.
        QTest::newRow("strong emphasis keeps other pairs") << "***a*** **b** *c*"
                                                           << "<p><strong><em>a</em></strong> **b** *c*</p>";
        QTest::newRow("strong leaves single stars") << "a *b* **c**" << "<p>a *b* <strong>c</strong></p>";
        // Pairs match as short as possible, giving two strong spans rather than one running from
        // the first ** to the last.
        QTest::newRow("shortest pairs first") << "**a** and **b**"
                                              << "<p><strong>a</strong> and <strong>b</strong></p>";
        QTest::newRow("emphasis") << "x *y* z" << "<p>x <em>y</em> z</p>";
        QTest::newRow("unpaired star") << "5 * 3" << "<p>5 * 3</p>";
        // All five special characters are escaped, the apostrophe as &#x27;, so the line prints as
        // text rather than as markup.
        QTest::newRow("escaped") << "<b>&\"'" << "<p>&lt;b&gt;&amp;&quot;&#x27;</p>";
        QTest::newRow("paragraph") << "தமிழ் text" << "<p>தமிழ் text</p>";
        // Lines of only spaces and empty lines both print as <br>.
        QTest::newRow("blank") << "   " << "<br>";
        QTest::newRow("empty") << "" << "<br>";
    }
    void fallback_rules()
    {
        QFETCH(QString, line);
        QFETCH(QString, html);
        QCOMPARE(fallback_markdown_line(line), html);
    }

    void fallback_page_joins_lines_in_a_styled_body()
    {
        QFont font(QStringLiteral("Noto Sans Tamil"));
        font.setPointSize(15);
        // The trailing newline leaves an empty last line, which is why the body ends in <br>. The
        // font's family and point size go into the body style.
        const QString html = fallback_markdown_html(QStringLiteral("# T\ntext\n"), font);
        QVERIFY(html.contains(QStringLiteral("<body><h1>T</h1><p>text</p><br></body>")));
        QVERIFY(html.contains(QStringLiteral("font-family: Noto Sans Tamil; font-size: 15pt")));
        QVERIFY(html.contains(QStringLiteral("h1 { font-size: 2em; }")));
        QVERIFY(html.contains(QStringLiteral("h2 { font-size: 1.5em; }")));
        QVERIFY(html.contains(QStringLiteral("h3 { font-size: 1.17em; }")));
        QFont pixel_font;
        pixel_font.setPixelSize(20);
        // A font sized in pixels has no point size, so the style falls back to 12pt.
        QVERIFY(fallback_markdown_html(QString(), pixel_font).contains(QStringLiteral("font-size: 12pt")));
    }
};

QTEST_GUILESS_MAIN(TestPdfContent)
#include "test_pdf_content.moc"
