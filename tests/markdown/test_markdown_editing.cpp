// SPDX-License-Identifier: GPL-3.0-or-later
// The editing commands on a live editor: one undo step each, the caret where the user expects
// it, the status messages and Go To through the prompts.
#include "editor/code_editor.h"
#include "markdown/markdown_editing.h"
#include "support/scripted_prompts.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using namespace kavrel;
using kavrel::test::ScriptedPrompts;

namespace {

// Each test builds a fresh Area: a window owning the editor, a MarkdownEditing bound to that
// editor and to scripted prompts, and a spy on its status_message signal. Nothing of one test's
// undo history or status messages reaches the next.
struct Area {
    // Members start in declaration order. That is why window comes before editor, prompts before
    // markdown, and markdown before the spy that watches its signal.
    Area()
        : editor(new CodeEditor(&window)), markdown(editor, prompts, &window), status(&markdown,
                                                                                      &MarkdownEditing::status_message)
    {
    }

    // Puts `text` in the editor with the selection from `anchor` to `position`.
    void set(const QString& text, int anchor, int position = -1)
    {
        editor->setPlainText(text);
        // Clearing the flag here makes isModified() report only what the command under test
        // changed.
        editor->document()->setModified(false);
        QTextCursor cursor = editor->textCursor();
        // The anchor is placed first and the position then moved with KeepAnchor, so a position
        // before the anchor gives a backwards selection. A negative position leaves a bare caret
        // at the anchor.
        cursor.setPosition(anchor);
        cursor.setPosition(position < 0 ? anchor : position, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }
    QString text() const { return editor->documentText(); }
    int caret() const { return editor->textCursor().position(); }
    // The spy keeps each emission's arguments in order: index 0 is the message, index 1 the
    // timeout. With no emission these give a null string and -1.
    QString last_status() const { return status.isEmpty() ? QString() : status.last().at(0).toString(); }
    int last_timeout() const { return status.isEmpty() ? -1 : status.last().at(1).toInt(); }
    // Undoes once and says whether that brought back `text`.
    bool one_undo_restores(const QString& original)
    {
        // A single undo: if a command split its edit over several undo steps, one step back would
        // leave a partial text and the comparison fails.
        editor->undo();
        return text() == original;
    }

    QWidget window;
    CodeEditor* editor;
    ScriptedPrompts prompts;
    MarkdownEditing markdown;
    QSignalSpy status;
};

} // namespace

// Each private slot is one test; a slot ending in _data fills the rows that its namesake then runs
// once each.
class TestMarkdownEditing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void collapse_keeps_the_caret_and_is_one_step()
    {
        Area a;
        const QString original = QStringLiteral("a\n\n\n\nb\n\nc");
        a.set(original, 8); // on «c»
        a.markdown.collapse_blank_lines();
        // In «a\n\n\n\nb\n\nc», offset 8 holds «c». Cutting the run of three blank lines to one
        // removes two newlines, so «c» moves to offset 6. The single blank line before «c» is not
        // counted, hence «1 blank block».
        QCOMPARE(a.text(), QStringLiteral("a\n\nb\n\nc"));
        QCOMPARE(a.caret(), 6);
        QCOMPARE(a.last_status(), QStringLiteral("Collapsed 1 blank block(s)"));
        QCOMPARE(a.last_timeout(), 3000);
        QVERIFY(a.one_undo_restores(original));
    }

    void collapse_keeps_a_selection()
    {
        Area a;
        // In «x\n\n\n\nyz», offsets 5 to 6 cover «y». After two newlines go, the selection must
        // still cover that letter, now at 3 to 4.
        a.set(QStringLiteral("x\n\n\n\nyz"), 5, 6); // «y» selected
        a.markdown.collapse_blank_lines();
        QCOMPARE(a.editor->textCursor().selectedText(), QStringLiteral("y"));
    }

    void nothing_to_do_leaves_the_document_alone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("collapse");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("timeout");
        // Each row is one run of the test below. An empty document, or one with nothing to change,
        // must give that row's message and timeout and keep its text.
        QTest::newRow("collapse empty") << "" << true << "Document is empty" << 1500;
        QTest::newRow("collapse single empty lines") << "a\n\nb\n\nc" << true << "No extra blank lines found" << 2000;
        QTest::newRow("blank lines empty") << "" << false << "Document is empty" << 1500;
        // Lines of spaces alone are not full lines, so nothing is inserted after them.
        QTest::newRow("blank lines in white space only")
            << "  \n\n" << false << "No full lines found to add blank lines after" << 2000;
    }
    void nothing_to_do_leaves_the_document_alone()
    {
        QFETCH(QString, text);
        QFETCH(bool, collapse);
        Area a;
        a.set(text, 0);
        if (collapse)
            a.markdown.collapse_blank_lines();
        else
            a.markdown.insert_blank_lines();
        QCOMPARE(a.text(), text);
        // The flag was cleared in set(), so any edit, even one that puts back the same text, would
        // show here.
        QVERIFY(!a.editor->document()->isModified());
        QTEST(a.last_status(), "message");
        QTEST(a.last_timeout(), "timeout");
    }

    void insert_blank_lines_in_one_step()
    {
        Area a;
        a.set(QStringLiteral("a\nb"), 0);
        a.markdown.insert_blank_lines();
        // One blank line goes after each of the two lines, the last one too, which adds a trailing
        // newline. The caret ends at offset 5, the end of the five-character result.
        QCOMPARE(a.text(), QStringLiteral("a\n\nb\n"));
        QCOMPARE(a.last_status(), QStringLiteral("Inserted 2 blank line(s)"));
        QCOMPARE(a.caret(), 5);
        QVERIFY(a.one_undo_restores(QStringLiteral("a\nb")));
    }

    void go_to_line_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("block");
        QTest::newRow("zero is the first line") << "0" << 0;
        QTest::newRow("tamil digits") << QStringLiteral("௧௨") << 11;
        QTest::newRow("letters") << "12a" << 4;
        QTest::newRow("superscript") << QStringLiteral("²") << 4;
        QTest::newRow("past the end") << "21" << 4;
        QTest::newRow("last line") << "20" << 19;
    }
    void go_to_line()
    {
        QFETCH(QString, answer);
        Area a;
        QStringList lines;
        for (int i = 1; i <= 20; ++i)
            lines << QStringLiteral("line %1").arg(i);
        a.set(lines.join(QLatin1Char('\n')), 0);
        QTextCursor start(a.editor->document()->findBlockByNumber(4));
        start.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        a.editor->setTextCursor(start); // a selection on line 5
        a.prompts.answer_text(answer);
        a.markdown.goto_line();
        QCOMPARE(a.prompts.last().title, QStringLiteral("Go To"));
        QCOMPARE(a.prompts.last().text, QStringLiteral("Line number:"));
        QTEST(a.editor->textCursor().blockNumber(), "block");
        // Only a move is checked further: the caret must land at the start of the line, with no
        // selection.
        if (a.editor->textCursor().blockNumber() != 4) {
            QVERIFY(!a.editor->textCursor().hasSelection());
            QCOMPARE(a.editor->textCursor().positionInBlock(), 0);
        }
        QVERIFY(a.prompts.verdict().isEmpty());
    }

    void go_to_cancelled_does_nothing()
    {
        Area a;
        a.set(QStringLiteral("a\nb"), 3);
        // A nullopt answer stands for a dismissed prompt. The caret must stay at offset 3, the end
        // of «a\nb».
        a.prompts.answer_text(std::nullopt);
        a.markdown.goto_line();
        QCOMPARE(a.caret(), 3);
    }

    void heading_over_a_checkbox_ends_at_the_paragraph_end()
    {
        Area a;
        const QString original = QStringLiteral("intro\n- [ ] task\nrest");
        a.set(original, 8, 2); // caret on «intro», anchor in the task: the caret's paragraph counts
        a.markdown._insert_heading(3);
        QCOMPARE(a.text(), QStringLiteral("### intro\n- [ ] task\nrest"));
        // Now the caret, at offset 8, is in the task line. Its «- [ ] » marker gives way to «###
        // », and the caret goes to the end of that paragraph: offset 14, since «intro\n» is 6
        // units and «### task» 8 more.
        a.set(original, 2, 8);
        a.markdown._insert_heading(3);
        QCOMPARE(a.text(), QStringLiteral("intro\n### task\nrest"));
        QCOMPARE(a.caret(), 14);
        QVERIFY(!a.editor->textCursor().hasSelection());
        QVERIFY(a.one_undo_restores(original));
    }

    void wrapping_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        // Carets are offsets in the result. An empty selection at 1 in «ab» gives «a**b» with the
        // caret between the markers. «word» at 2 to 6 gains two markers each side, so the caret
        // ends at 2 + 2 + 4 + 2 = 10. The highlight row drops the inner * and ** and ends at 15,
        // the result's length. The Tamil word is five code units, so its caret is 9.
        QTest::newRow("emphasis without selection") << "_insert_emphasis" << "ab" << 1 << 1 << "a**b" << 2;
        QTest::newRow("strong over a word") << "_insert_strong" << "a word b" << 2 << 6 << "a **word** b" << 10;
        QTest::newRow("strong emphasis backwards") << "_insert_strong_emphasis" << "xy" << 2 << 0 << "***xy***" << 8;
        QTest::newRow("highlight removes inner markers")
            << "_insert_highlight" << "**bold** and *it*" << 0 << 17 << "==bold and it==" << 15;
        QTest::newRow("strikethrough over two paragraphs")
            << "_insert_strikethrough" << "*a\nb*" << 0 << 5 << "~~a\nb~~" << 7;
        QTest::newRow("tamil") << "_insert_strong" << QStringLiteral("தமிழ்") << 0 << 5 << QStringLiteral("**தமிழ்**")
                               << 9;
    }
    void wrapping()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        Area a;
        a.set(text, anchor, position);
        // Maps each row's command name to its member function, so one test body covers every
        // wrapping command.
        const QHash<QString, void (MarkdownEditing::*)()> commands{
            {QStringLiteral("_insert_emphasis"), &MarkdownEditing::_insert_emphasis},
            {QStringLiteral("_insert_strong"), &MarkdownEditing::_insert_strong},
            {QStringLiteral("_insert_strong_emphasis"), &MarkdownEditing::_insert_strong_emphasis},
            {QStringLiteral("_insert_highlight"), &MarkdownEditing::_insert_highlight},
            {QStringLiteral("_insert_strikethrough"), &MarkdownEditing::_insert_strikethrough},
        };
        (a.markdown.*commands.value(command))();
        QTEST(a.text(), "result");
        QTEST(a.caret(), "caret");
        // The block count must equal the newlines plus one, so a newline written by a command
        // splits the document into paragraphs just as typed text would.
        QCOMPARE(a.editor->document()->blockCount(), int(a.text().count(QLatin1Char('\n'))) + 1);
        QVERIFY(a.one_undo_restores(text));
    }

    void quote_over_three_lines_is_one_undo()
    {
        Area a;
        const QString original = QStringLiteral("one\ntwo\nthree\nfour");
        // Offsets 1 to 10 run from inside «one» into «three». Those three lines are quoted, and
        // «four», past the selection's end, is not.
        a.set(original, 1, 10);
        a.markdown._insert_quote();
        QCOMPARE(a.text(), QStringLiteral("> one\n> two\n> three\nfour"));
        QCOMPARE(a.caret(), 20); // the start of «four»
        QVERIFY(!a.editor->textCursor().hasSelection());
        QVERIFY(a.one_undo_restores(original));
    }

    void block_inserts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        // The document «ab» with «b» selected, or the caret after «a».
        QTest::newRow("code block over a selection") << "code" << "a```\nb\n```" << 10;
        // All rows start from «ab». With «b» selected, the code block puts «b» inside the fence
        // and ends at 10, after the closing fence. With a bare caret at 1, the caret lands at 5,
        // on the empty line between the fences. The rule and the table replace «b» and end at 6
        // and 141: «a» plus four table lines of 34 characters and a newline each.
        QTest::newRow("empty code block") << "code-empty" << "a```\n\n```b" << 5;
        QTest::newRow("horizontal rule") << "rule" << "a\n---\n" << 6;
        QTest::newRow("table") << "table"
                               << "a| Header 1 | Header 2 | Header 3 |\n| -------- | -------- | -------- |\n"
                                  "| Cell 1   | Cell 2   | Cell 3   |\n| Cell 4   | Cell 5   | Cell 6   |\n"
                               << 141;
    }
    void block_inserts()
    {
        QFETCH(QString, command);
        Area a;
        const bool empty = command == QLatin1String("code-empty");
        // Only code-empty leaves a bare caret at 1; every other row selects «b» at 1 to 2.
        a.set(QStringLiteral("ab"), 1, empty ? 1 : 2);
        if (command.startsWith(QLatin1String("code")))
            a.markdown._insert_code_block();
        else if (command == QLatin1String("rule"))
            a.markdown._insert_horizontal_rule();
        else
            a.markdown._insert_table();
        QTEST(a.text(), "result");
        QTEST(a.caret(), "caret");
        QVERIFY(a.one_undo_restores(QStringLiteral("ab")));
    }

    void time_and_date_replace_the_selection()
    {
        Area a;
        a.set(QStringLiteral("[old]"), 1, 4);
        a.markdown.insert_time_date();
        // The brackets outside the selection stay. «old» gives way to 16 characters: two digits, a
        // colon, two digits, a space, then two, two and four digits joined by dashes. The caret
        // lands after them, at 1 + 16 = 17.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d \\d\\d-\\d\\d-\\d{4}\\]$")).match(a.text()).hasMatch(),
                 qPrintable(a.text()));
        QCOMPARE(a.caret(), 17);
    }

    void nfc_of_the_document_keeps_the_numeric_caret()
    {
        Area a;
        // Each decomposed letter here is three code units, so the text is 3 + 3 + 3 = 9 units and
        // offset 9 is its end. The composed form takes two units a letter, 2 + 3 + 2 = 7.
        const QString decomposed = QStringLiteral("க\u0BC6\u0BBE x க\u0BC6\u0BBE");
        a.set(decomposed, 9); // the end
        a.markdown._normalize_unicode_text();
        QCOMPARE(a.text(), QStringLiteral("\u0B95\u0BCA x \u0B95\u0BCA"));
        QCOMPARE(a.caret(), 7); // the text became shorter than the old position
        QCOMPARE(a.last_status(), QStringLiteral("Normalized document text to Unicode NFC"));
        QVERIFY(a.one_undo_restores(decomposed));

        // Offset 1 still fits the shorter text, so the caret keeps that number.
        a.set(decomposed, 1);
        a.markdown._normalize_unicode_text();
        QCOMPARE(a.caret(), 1);
    }

    void nfc_of_a_selection()
    {
        Area a;
        // The first line is three units and a newline, so offsets 4 to 7 cover only the second
        // line. The first line must stay decomposed.
        a.set(QStringLiteral("க\u0BC6\u0BBE\nக\u0BC6\u0BBE"), 4, 7);
        a.markdown._normalize_unicode_text();
        QCOMPARE(a.text(), QStringLiteral("க\u0BC6\u0BBE\n\u0B95\u0BCA"));
        QCOMPARE(a.last_status(), QStringLiteral("Normalized selected text to Unicode NFC"));

        a.set(QStringLiteral("\u0B95\u0BCA"), 0, 2);
        a.markdown._normalize_unicode_text();
        // Text already in NFC gives its own message and leaves the document unmodified.
        QCOMPARE(a.last_status(), QStringLiteral("Unicode text is already normalized (NFC)"));
        QVERIFY(!a.editor->document()->isModified());
    }
};

// QTEST_MAIN makes a main that creates the application object the widgets in Area need, then runs
// every private slot in turn.
QTEST_MAIN(TestMarkdownEditing)
#include "test_markdown_editing.moc"
