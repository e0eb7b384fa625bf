// SPDX-License-Identifier: GPL-3.0-or-later
// The text arithmetic of the editing commands: blank-line clean-ups with their caret mapping,
// Go To numbers, line-start markers, wrapping, quoting, fences and the link texts.
#include "markdown/link_text.h"
#include "markdown/text_edits.h"

#include <QTest>

#include <climits>

using namespace kavrel;

// Table-driven checks of the editing commands' pure text functions. Each *_data slot declares
// columns with QTest::addColumn and adds rows with newRow, and the matching slot reads them with
// QFETCH and compares with QTEST or QCOMPARE, so each row's values must follow the column order.
// Edit commands return a TextEdit, which the tests compare whole: the from/to range it replaces,
// the new text and the caret. Registering std::optional<int> as a metatype lets the Go To parser's
// result be a column, where an empty optional means the input is refused.
Q_DECLARE_METATYPE(std::optional<int>)

class TestTextEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void collapse_blank_lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("collapsed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("mapped");
        // The caret on «c» stays on «c».
        QTest::newRow("four line feeds shortened") << "a\n\n\n\nb\n\nc" << "a\n\nb\n\nc" << 1 << 8 << 6;
        // A run of two line feeds is one empty line, which is allowed, so count is 0 and position
        // 3 maps to itself.
        QTest::newRow("single empty lines stay") << "a\n\nb\n\nc" << "a\n\nb\n\nc" << 0 << 3 << 3;
        // The run covers positions 1 to 4 of a\n\n\n\nb. Position 3 maps to 3, just before b in
        // a\n\nb.
        QTest::newRow("caret inside a run goes to its end") << "a\n\n\n\nb" << "a\n\nb" << 1 << 3 << 3;
        // Position 1, the run's first feed, maps to 1.
        QTest::newRow("caret at a run's start stays") << "a\n\n\n\nb" << "a\n\nb" << 1 << 1 << 1;
        // A line holding a space is not empty, so it splits the feeds into two single empty lines
        // and nothing changes.
        QTest::newRow("line of spaces interrupts") << "a\n\n \n\nb" << "a\n\n \n\nb" << 0 << 0 << 0;
        // CRLF pairs count as one break each and stay CRLF. Runs of three and four both shrink to
        // two, so count is 2, one per run, and the caret on c moves from 16 to 10.
        QTest::newRow("crlf kept") << "a\r\n\r\n\r\nb\r\n\r\n\r\n\r\nc" << "a\r\n\r\nb\r\n\r\nc" << 2 << 16 << 10;
        // Runs at the very start and end are shortened too: the length goes from 7 to 5, and the
        // end maps to the end.
        QTest::newRow("runs at both ends") << "\n\n\na\n\n\n" << "\n\na\n\n" << 2 << 7 << 5;
        // A lone CR counts as a break and comes out as \n. The end position 5 maps to 4, the end
        // of a\n\nb.
        QTest::newRow("lone cr counts") << "a\r\r\rb" << "a\n\nb" << 1 << 5 << 4;
    }
    void collapse_blank_lines()
    {
        QFETCH(QString, text);
        const CollapsedText result = kavrel::collapse_blank_lines(text);
        QTEST(result.text, "collapsed");
        QTEST(result.count(), "count");
        QFETCH(int, position);
        QTEST(result.map_position(position), "mapped");
        // Each row also checks that the end of the input maps to the end of the result.
        QCOMPARE(result.map_position(int(text.size())), int(result.text.size()));
    }

    void insert_blank_lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spaced");
        QTest::addColumn<int>("added");
        // Each non-blank line gets a line feed after it, so a and b each gain one: added is 2 and
        // the text ends in a feed.
        QTest::newRow("two lines") << "a\nb" << "a\n\nb\n" << 2;
        // A trailing break does not start another line, so the result matches the two-lines row.
        QTest::newRow("final break makes no line") << "a\nb\n" << "a\n\nb\n" << 2;
        // The empty line between a and b gains nothing; only a and b count towards added.
        QTest::newRow("empty line gets none") << "a\n\nb" << "a\n\n\nb\n" << 2;
        // Lines of only spaces or tabs gain nothing, so added stays 0, and the result has no final
        // feed.
        QTest::newRow("blank lines only") << "  \n\t\n" << "  \n\t" << 0;
        // Inserted breaks follow the text's CRLF style.
        QTest::newRow("crlf") << "a\r\nb" << "a\r\n\r\nb\r\n" << 2;
        // Vertical tab, form feed, 0x1C, NEL, the line and paragraph separators and a lone CR each
        // end a line. All come out as \n, and the eight lines give added 8.
        QTest::newRow("every boundary becomes a line feed")
            << QStringLiteral("a\vb\fc\x1c" "d\u0085e\u2028f\u2029g\rh")
            << QStringLiteral("a\n\nb\n\nc\n\nd\n\ne\n\nf\n\ng\n\nh\n") << 8;
        // Combining vowel signs stay with their letters, so the word still counts as one line.
        QTest::newRow("tamil") << QStringLiteral("தமிழ்\nநாடு") << QStringLiteral("தமிழ்\n\nநாடு\n") << 2;
    }
    void insert_blank_lines()
    {
        QFETCH(QString, text);
        const BlankLinesAdded result = kavrel::insert_blank_lines(text);
        QTEST(result.text, "spaced");
        QTEST(result.added, "added");
    }

    void parse_line_number_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<int>>("line");
        // Zero is raised to the first line, not refused.
        QTest::newRow("zero is one") << "0" << std::optional<int>(1);
        // Decimal digits of other scripts are read by their digit value.
        QTest::newRow("tamil digits") << QStringLiteral("௧௨") << std::optional<int>(12);
        // A character outside the basic plane is held as a surrogate pair in the QString and is
        // still read as one digit.
        QTest::newRow("digits outside the basic plane") << QStringLiteral("\U0001D7D3") << std::optional<int>(5);
        // The no-break space and tab around the number are trimmed.
        QTest::newRow("white space around") << QStringLiteral(" \u00a07\t") << std::optional<int>(7);
        // Any trailing non-digit refuses the whole input; no leading number is taken.
        QTest::newRow("letters after digits") << "12a" << std::optional<int>();
        // A superscript is not a decimal digit, so it is refused.
        QTest::newRow("superscript two") << QStringLiteral("²") << std::optional<int>();
        // A sign makes the input invalid.
        QTest::newRow("minus") << "-3" << std::optional<int>();
        // Input that is only white space counts as empty and is refused.
        QTest::newRow("empty") << "  " << std::optional<int>();
        // Overflow clamps to INT_MAX instead of refusing, so Go To lands on the last line.
        QTest::newRow("too large") << "99999999999999999999" << std::optional<int>(INT_MAX);
    }
    void parse_line_number()
    {
        QFETCH(QString, input);
        QTEST(kavrel::parse_line_number(input), "line");
    }

    void time_and_date_with_leading_zeros()
    {
        // Hours, minutes, day and month are each padded to two digits, so 9:05 becomes 09:05 and
        // day 7 becomes 07, in time-then-day-month-year order.
        QCOMPARE(format_time_date(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), QStringLiteral("09:05 07-03-2026"));
        QCOMPARE(format_time_date(QDateTime(QDate(2026, 12, 31), QTime(23, 59))), QStringLiteral("23:59 31-12-2026"));
    }

    void line_start_markers_data()
    {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("result");
        // An existing heading marker is replaced, not stacked.
        QTest::newRow("heading level changes") << "## Title" << heading_marker(1) << "# Title";
        // A checked box and its bullet are removed together as one marker.
        QTest::newRow("done checkbox to bullet") << "- [x] Done" << unordered_list_marker << "- Done";
        QTest::newRow("number to checkbox") << "3. Step" << checkbox_marker << "- [ ] Step";
        QTest::newRow("heading over checkbox") << "- [ ] task" << heading_marker(3) << "### task";
        QTest::newRow("heading six") << "text" << heading_marker(6) << "###### text";
        // A # without white space after it is not a marker, so the new marker goes in front and
        // #Title stays as text.
        QTest::newRow("marker without space stays") << "#Title" << heading_marker(2) << "## #Title";
        QTest::newRow("tamil number") << QStringLiteral("௩. படி") << unordered_list_marker << QStringLiteral("- படி");
        // A no-break space after the dash still ends a marker.
        QTest::newRow("no-break space is white space") << QStringLiteral("-\u00a0item") << ordered_list_marker
                                                       << "1. item";
        // Stacked markers of different kinds are all stripped: a heading, a checked box with
        // capital X, a bullet and a number, leaving x.
        QTest::newRow("all markers once each") << "# - [X] - 2. x" << checkbox_marker << "- [ ] x";
        // An empty paragraph still gets the marker and its space.
        QTest::newRow("empty paragraph") << "" << unordered_list_marker << "- ";
    }
    void line_start_markers()
    {
        QFETCH(QString, paragraph);
        QFETCH(QString, marker);
        QFETCH(QString, result);
        // Paragraph start 10 shows that offsets are absolute. The edit spans the whole paragraph
        // and the caret ends after the new text: # Title has 7 characters, so the caret is 17.
        const TextEdit edit = set_line_start_marker(10, paragraph, marker);
        QCOMPARE(edit, (TextEdit{10, 10 + int(paragraph.size()), result, 10 + int(result.size()), {}}));
    }

    void remove_text_formatting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("pairs anywhere") << "**bold** and *it*" << "bold and it";
        // The asterisks around 3 form a pair even between digits, and both go.
        QTest::newRow("stray asterisks") << "2*3*4" << "234";
        QTest::newRow("nested") << "**a *b* c**" << "a b c";
        QTest::newRow("bold italic") << "***x*** y" << "x y";
        QTest::newRow("highlight strike code") << "==a== ~~b~~ `c`" << "a b c";
        // Backtick fences pair across a line feed.
        QTest::newRow("fence spans lines") << "```a\nb```" << "a\nb";
        // Single asterisks do not pair across \n, so both stay.
        QTest::newRow("emphasis stops at line feed") << "*a\nb*" << "*a\nb*";
        // U+2029 does not stop an asterisk pair.
        QTest::newRow("paragraph break between markers") << QStringLiteral("*a\u2029b*") << QStringLiteral("a\u2029b");
        QTest::newRow("unpaired") << "*a" << "*a";
    }
    void remove_text_formatting()
    {
        QFETCH(QString, text);
        QTEST(kavrel::remove_text_formatting(text), "cleaned");
    }

    void wrapping()
    {
        // Nothing selected: the caret between the markers.
        QCOMPARE(wrap_selection(4, 4, QString(), QStringLiteral("*"), QStringLiteral("*")),
                 (TextEdit{4, 4, QStringLiteral("**"), 5, {}}));
        // A selection loses its own formatting and the caret ends after it.
        const QString selected = QStringLiteral("**bold** and *it*");
        // The selection 2 to 19 covers 17 characters. Once cleaned, bold and it has 11, and
        // wrapped in == it has 15, so the caret is 2 + 15 = 17.
        QCOMPARE(wrap_selection(2, 19, selected, QStringLiteral("=="), QStringLiteral("==")),
                 (TextEdit{2, 19, QStringLiteral("==bold and it=="), 17, {}}));
    }

    void quote_paragraphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<int>("caret");
        QTest::newRow("three lines to the end") << "a\nb\nc" << 0 << 5 << "> a\n> b\n> c" << 10;
        // End 2 sits at the start of b, yet b is still quoted, while c is not.
        QTest::newRow("ending at a paragraph start includes it") << "a\nb\nc" << 0 << 2 << "> a\n> b\nc" << 8;
        // Selection 1 to 5 touches one and the start of two, so three stays unquoted.
        QTest::newRow("middle of lines") << "one\ntwo\nthree" << 1 << 5 << "> one\n> two\nthree" << 12;
        // With no selection, only the paragraph holding the caret is quoted.
        QTest::newRow("no selection") << "a\nbb\nc" << 3 << 3 << "a\n> bb\nc" << 4;
        // An existing quote gets a further > prefix.
        QTest::newRow("quoted again") << "> a" << 1 << 1 << "> > a" << 2;
    }
    void quote_paragraphs()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, quoted);
        QFETCH(int, caret);
        const TextEdit edit = kavrel::quote_paragraphs(text, start, end);
        QString result = text;
        // The edit is applied to a copy so that whole texts can be compared whatever range each
        // row replaces.
        result.replace(edit.from, edit.to - edit.from, edit.text);
        QCOMPARE(result, quoted);
        QCOMPARE(edit.caret, caret);
    }

    void code_fences()
    {
        // An empty selection inserts an empty fenced block. The caret is 3 + 4 = 7, on the empty
        // line inside.
        QCOMPARE(fence_code_block(3, 3, QString()), (TextEdit{3, 3, QStringLiteral("```\n\n```"), 7, {}}));
        // The U+2029 inside the selection becomes \n within the fence, and the caret lands at 11,
        // the end of the 11-character block.
        QCOMPARE(fence_code_block(0, 3, QStringLiteral("x\u2029y")),
                 (TextEdit{0, 3, QStringLiteral("```\nx\ny\n```"), 11, {}}));
    }

    void normalized_addresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("no scheme") << " example.com/page " << "https://example.com/page";
        QTest::newRow("http kept") << "http://a.b" << "http://a.b";
        QTest::newRow("ftp kept") << "ftp://host/file.png" << "ftp://host/file.png";
        QTest::newRow("scheme compared as typed") << "HTTP://a.b" << "https://HTTP://a.b";
    }
    void normalized_addresses()
    {
        QFETCH(QString, typed);
        QTEST(normalize_url(typed), "normalized");
    }

    void link_and_image_texts_are_not_escaped()
    {
        // Brackets in the text and parentheses in the address pass through unchanged.
        QCOMPARE(link_markdown(QStringLiteral("a [b]"), QStringLiteral("https://x/(y)")),
                 QStringLiteral("[a [b]](https://x/(y))"));
        // Empty alt text yields an empty ![] part.
        QCOMPARE(image_markdown(QString(), QStringLiteral("https://x/p.png")), QStringLiteral("![](https://x/p.png)"));
    }

    void check_verdicts_data()
    {
        using F = HeadOutcome::Failure;
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        const QString address = QStringLiteral("https://a.b/");
        // Statuses 200 and 302 count as valid, and the text is the address itself.
        QTest::newRow("200") << int(F::None) << 200 << "OK" << true << address;
        QTest::newRow("302") << int(F::None) << 302 << "Found" << true << address;
        // 403 still counts as valid: the address exists even though access is refused.
        QTest::newRow("403") << int(F::None) << 403 << "Forbidden" << true << address;
        // 204 is invalid and reported with its own message rather than as an HTTP error.
        QTest::newRow("204") << int(F::None) << 204 << "No Content" << false << "Server returned status code: 204";
        QTest::newRow("500") << int(F::None) << 500 << "Oops" << false << "HTTP Error: 500 - Oops";
        // A redirect that could not be followed reads like an HTTP error, with the redirect's
        // status and reason.
        QTest::newRow("unfollowable redirect") << int(F::Redirect) << 301 << "Moved" << false
                                               << "HTTP Error: 301 - Moved";
        // Connection and Transfer failures share the error string why but use different prefixes;
        // their status and reason are unused.
        QTest::newRow("no connection") << int(F::Connection) << 0 << "" << false << "Connection failed: why";
        QTest::newRow("broken transfer") << int(F::Transfer) << 0 << "" << false << "Connection error: why";
    }
    void check_verdicts()
    {
        QFETCH(int, failure);
        QFETCH(int, status);
        QFETCH(QString, reason);
        // The failure goes through the table as an int and is cast back. The fourth member is the
        // error text the connection rows expect.
        const HeadOutcome outcome{HeadOutcome::Failure(failure), status, reason, QStringLiteral("why")};
        const UrlCheckResult result = url_check_verdict(QStringLiteral("https://a.b/"), outcome);
        QTEST(result.valid, "valid");
        QTEST(result.text, "text");
    }
};

QTEST_GUILESS_MAIN(TestTextEdits)
#include "test_text_edits.moc"
