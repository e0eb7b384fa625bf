// SPDX-License-Identifier: GPL-3.0-or-later
// Word match highlighting as the window does it: the occurrences of a selected single word
// painted yellow once the selection has been still for 80 ms, the match count in the status
// bar, and the highlights going away with the selection, a navigation key, an edit or the focus.
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

using Ranges = QList<std::pair<int, int>>;

// Setting the anchor at from and the cursor at to allows a backwards selection when from > to, as
// the comma row does with 19 to 13. Handing the cursor to the editor is what starts the
// highlighter's timer.
void select(Notepad& w, int from, int to)
{
    QTextCursor cursor = w.editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    w.editor->setTextCursor(cursor);
}

// The (start, end) of each extra selection of the editor.
Ranges highlighted(const Notepad& w)
{
    // Lists every extra selection in the editor's order, including ones the highlighter did not
    // make, such as the base selection in the_editors_own_extra_selections_come_back_unchanged.
    Ranges out;
    for (const QTextEdit::ExtraSelection& s : w.editor->extraSelections())
        out.append({s.cursor.selectionStart(), s.cursor.selectionEnd()});
    return out;
}

// Puts `text` into the window, selects [from, to) and waits until the match label reads `label`.
bool highlight_in(Notepad& w, const QString& text, int from, int to, const QString& label)
{
    w.editor->setPlainText(text);
    select(w, from, to);
    // qWaitFor polls until the label matches and returns false if it times out, so each caller
    // wraps this in QVERIFY.
    return QTest::qWaitFor([&] { return NotepadProbe(w).highlighter().word_match_label->text() == label; });
}

bool same(const QTextEdit::ExtraSelection& a, const QTextEdit::ExtraSelection& b)
{
    // Compares both the cursor and the whole format, so a base selection that was moved or
    // restyled would fail the check.
    return a.cursor == b.cursor && a.format == b.format;
}

// The window shown and active, with the keyboard focus in the editor.
bool focus_editor(Notepad& w)
{
    w.show();
    w.activateWindow();
    w.editor->setFocus();
    // Focus can arrive after activation rather than at once, so this waits for hasFocus instead of
    // assuming it.
    return QTest::qWaitFor([&] { return w.editor->hasFocus(); });
}

} // namespace

class TestWordHighlight : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selected_word_is_highlighted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<Ranges>("expected");
        // Selecting «the» at 10–13 also matches «The» at 0 because case is ignored. The «the»
        // inside «other» at 5–8 counts only in the partial row below.
        QTest::newRow("whole words") << "The other the" << 10 << 13 << false << Ranges{{0, 3}, {10, 13}};
        QTest::newRow("partial") << "The other the" << 10 << 13 << true << Ranges{{0, 3}, {5, 8}, {10, 13}};
        // «கடிதம்» takes six UTF-16 units (0–6) and the space is at 6, so «கட» is at 7–9. The «கட»
        // at 0 is followed by a vowel sign, so it is not a whole word.
        QTest::newRow("Tamil word, not inside a longer one") << "கடிதம் கட" << 7 << 9 << false << Ranges{{7, 9}};
        // Selecting 0–6 picks «எழுதின», which continues with «ா», so nothing matches. The label
        // then reads «Matches: 0».
        QTest::newRow("part of a longer word") << "எழுதினான்" << 0 << 6 << false << Ranges{};
        // The selection 19→13 is «hello,» taken backwards. It matches at 0 and 13, while the
        // middle «hello» has no comma and is skipped.
        QTest::newRow("with its comma, selected backwards") << "hello, hello hello," << 19 << 13 << false
                                                            << Ranges{{0, 6}, {13, 19}};
    }

    void selected_word_is_highlighted()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, partial);
        QFETCH(Ranges, expected);
        WindowFixture f;
        Notepad& w = *f.window;
        WordHighlighter& highlighter = NotepadProbe(w).highlighter();
        NotepadProbe(w).change_preferences([partial](Preferences& p) { p.unicode_substring_highlight = partial; });
        w.editor->setPlainText(text);
        select(w, from, to);
        // The single-shot 80 ms timer starts as soon as the selection changes. The highlights
        // therefore appear only after the selection has stayed still that long, which is why none
        // exist yet.
        QVERIFY(highlighter.timer()->isActive());
        QCOMPARE(highlighter.timer()->interval(), 80);
        QVERIFY(highlighter.timer()->isSingleShot());
        QVERIFY(w.editor->extraSelections().isEmpty()); // not before the selection is still

        // QTRY_COMPARE keeps polling until the timer has fired. expected.size() yields «Matches:
        // 0» for the row with no matches.
        QTRY_COMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: %1").arg(expected.size()));
        QCOMPARE(highlighted(w), expected);
        for (const QTextEdit::ExtraSelection& s : w.editor->extraSelections()) {
            // The only property is the background brush, so the highlight never changes the text's
            // foreground or any other formatting.
            QCOMPARE(s.format.properties().keys(), QList<int>{QTextFormat::BackgroundBrush});
            QCOMPARE(s.format.background().color(), QColor(QStringLiteral("yellow")));
        }
        // The status bar stays empty below the cap. The message appears only at 1000 matches, as
        // at_most_1000_matches_are_shown checks.
        QCOMPARE(w.status->currentMessage(), QString());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // «கொடு» composed, decomposed and composed again: whichever is selected, all three are
    // highlighted, each over its own length.
    void either_form_of_a_word_is_highlighted()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        WordHighlighter& highlighter = NotepadProbe(w).highlighter();
        // The two forms differ in length, 4 and 5 units. The text therefore lays out as 0–4,
        // space, 5–10, space, 11–15.
        const QString composed = QStringLiteral("\u0B95\u0BCA\u0B9F\u0BC1");
        const QString decomposed = QStringLiteral("\u0B95\u0BC6\u0BBE\u0B9F\u0BC1");
        w.editor->setPlainText(composed + u' ' + decomposed + u' ' + composed);
        const Ranges all{{0, 4}, {5, 10}, {11, 15}};
        select(w, 5, 10);
        QTRY_COMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: 3"));
        QCOMPARE(highlighted(w), all);
        select(w, 0, 4);
        // The label reads «Matches: 3» both before and after this change, so the wait is on
        // current_word instead, which changes once the new selection is judged.
        QTRY_COMPARE(highlighter.current_word(), std::optional<QString>(composed));
        QCOMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: 3"));
        QCOMPARE(highlighted(w), all);
        w.editor->document()->setModified(false);
    }

    void selection_with_white_space_highlights_nothing()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        WordHighlighter& highlighter = NotepadProbe(w).highlighter();
        QVERIFY(highlight_in(w, QStringLiteral("two words two words"), 0, 3, QStringLiteral("Matches: 2")));

        // «two words» contains a space. The old highlights stay for now because the timer has not
        // yet judged the new selection.
        select(w, 0, 9);
        QCOMPARE(highlighted(w).size(), 2); // until the new selection is judged
        QTRY_COMPARE(highlighter.word_match_label->text(), QString());
        QVERIFY(w.editor->extraSelections().isEmpty());
        QVERIFY(!highlighter.current_word());
    }

    void at_most_1000_matches_are_shown_data()
    {
        QTest::addColumn<int>("occurrences");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::newRow("999") << 999 << "Matches: 999" << "";
        // At exactly 1000 occurrences the label gains «+» and the status bar shows the message. At
        // 999 neither appears.
        QTest::newRow("1000") << 1000 << "Matches: 1000+" << "Only first 1,000 matches are shown";
    }

    void at_most_1000_matches_are_shown()
    {
        QFETCH(int, occurrences);
        QFETCH(QString, label);
        QFETCH(QString, message);
        WindowFixture f;
        Notepad& w = *f.window;
        // Joins the word with spaces, so for the 1000 row there are 1000 whole-word «கட» separated
        // by single spaces.
        w.editor->setPlainText(QStringList(occurrences, QStringLiteral("கட")).join(QLatin1Char(' ')));
        select(w, 0, 2);
        QTRY_COMPARE(NotepadProbe(w).highlighter().word_match_label->text(), label);
        // The count equals occurrences in both rows, so at the cap all 1000 matches are still
        // painted.
        QCOMPARE(w.editor->extraSelections().size(), occurrences);
        QCOMPARE(w.status->currentMessage(), message);
    }

    void the_editors_own_extra_selections_come_back_unchanged()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        WordHighlighter& highlighter = NotepadProbe(w).highlighter();
        w.editor->setPlainText(QStringLiteral("alpha beta alpha"));
        QTextEdit::ExtraSelection base;
        // The base selection covers «beta» at 6–10 with a red foreground and full width, which
        // lets the test tell it apart from the yellow matches.
        base.cursor = QTextCursor(w.editor->document());
        base.cursor.setPosition(6);
        base.cursor.setPosition(10, QTextCursor::KeepAnchor);
        base.format.setForeground(QColor(Qt::red));
        base.format.setProperty(QTextFormat::FullWidthSelection, true);
        w.editor->setExtraSelections({base});

        select(w, 0, 5);
        QTRY_COMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: 2"));
        const QList<QTextEdit::ExtraSelection> shown = w.editor->extraSelections();
        // Three selections: the base, then «alpha» at 0 and at 11.
        QCOMPARE(shown.size(), 3);
        QVERIFY(same(shown.first(), base)); // the base first, then the matches

        // Another word replaces the matches, never the base.
        select(w, 6, 10);
        // The base and the single match of «beta» both span 6–10, which gives two equal pairs.
        QTRY_COMPARE(highlighted(w), (Ranges{{6, 10}, {6, 10}}));

        // Moving to the end collapses the selection. Once that is judged, only the base selection
        // remains.
        w.editor->moveCursor(QTextCursor::End);
        QTRY_COMPARE(highlighter.word_match_label->text(), QString());
        QCOMPARE(w.editor->extraSelections().size(), 1);
        QVERIFY(same(w.editor->extraSelections().first(), base));
    }

    void navigation_keys_clear_only_a_collapsed_selection()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        WordHighlighter& highlighter = NotepadProbe(w).highlighter();
        QVERIFY(focus_editor(w));
        QVERIFY(highlight_in(w, QStringLiteral("the other the"), 0, 3, QStringLiteral("Matches: 2")));

        // Extending keeps the highlights until the new selection («the ») is judged.
        QTest::keyClick(w.editor, Qt::Key_Right, Qt::ShiftModifier);
        // Right after the key press the two highlights remain, because the 80 ms timer has not
        // fired. «the » then contains a space and clears once judged.
        QCOMPARE(w.editor->extraSelections().size(), 2);
        QCOMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: 2"));
        QTRY_COMPARE(highlighter.word_match_label->text(), QString());
        QVERIFY(w.editor->extraSelections().isEmpty());

        // Collapsing the selection clears at once.
        select(w, 10, 13);
        QTRY_COMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: 2"));
        // A plain Right collapses the selection to 13. The clearing happens at once, without
        // waiting for the timer.
        QTest::keyClick(w.editor, Qt::Key_Right);
        QVERIFY(!w.editor->textCursor().hasSelection());
        QVERIFY(w.editor->extraSelections().isEmpty());
        QCOMPARE(highlighter.word_match_label->text(), QString());
    }

    void edits_clear_or_search_again()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        WordHighlighter& highlighter = NotepadProbe(w).highlighter();
        QVERIFY(focus_editor(w));
        QVERIFY(highlight_in(w, QStringLiteral("the other the"), 0, 3, QStringLiteral("Matches: 2")));

        // An edit elsewhere while the word stays selected: the same word is searched again.
        QTextCursor elsewhere(w.editor->document());
        elsewhere.movePosition(QTextCursor::End);
        elsewhere.insertText(QStringLiteral(" the"));
        QVERIFY(!highlighter.current_word());
        QVERIFY(highlighter.timer()->isActive());
        QTRY_COMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: 3"));

        // Typing over the selection clears at once.
        QTest::keyClick(w.editor, Qt::Key_X);
        QCOMPARE(w.editor->toPlainText(), QStringLiteral("x other the the"));
        QVERIFY(w.editor->extraSelections().isEmpty());
        QCOMPARE(highlighter.word_match_label->text(), QString());
        QVERIFY(!highlighter.current_word());
    }

    void losing_the_focus_clears_while_the_selection_stays()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        QVERIFY(focus_editor(w));
        QVERIFY(highlight_in(w, QStringLiteral("the other the"), 0, 3, QStringLiteral("Matches: 2")));

        // A second shown top-level widget takes the activation away. The editor loses focus, but
        // its selection remains.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(!w.editor->hasFocus());
        QVERIFY(w.editor->textCursor().hasSelection());
        QVERIFY(w.editor->extraSelections().isEmpty());
        QCOMPARE(NotepadProbe(w).highlighter().word_match_label->text(), QString());
    }

    void partial_matching_is_saved_and_applies_to_the_next_word()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        WordHighlighter& highlighter = NotepadProbe(w).highlighter();
        PreferencesStore& store = NotepadProbe(w).preferences();
        QVERIFY(highlight_in(w, QStringLiteral("The other the"), 0, 3, QStringLiteral("Matches: 2")));

        // The action is found by object name. It must be checkable and off to begin with.
        auto* toggle = w.findChild<QAction*>(QStringLiteral("unicode_substring_highlight_act"));
        QVERIFY(toggle && toggle->isCheckable() && !toggle->isChecked());
        toggle->setChecked(true);
        // Toggling updates the highlighter and writes the preference at once. The two highlights
        // already shown are not recomputed, so the count stays at 2.
        QVERIFY(highlighter.partial_matches());
        QCOMPARE(store.manager().read_current().at("unicode_substring_highlight").get<bool>(), true);
        QCOMPARE(w.editor->extraSelections().size(), 2); // what is shown stays
        QCOMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: 2"));

        w.editor->moveCursor(QTextCursor::End);
        QTRY_COMPARE(highlighter.word_match_label->text(), QString());
        select(w, 10, 13);
        // With partial matching now on, «the» at 10–13 also finds the one inside «other»: matches
        // at 0, 5 and 10.
        QTRY_COMPARE(highlighter.word_match_label->text(), QStringLiteral("Matches: 3"));

        toggle->setChecked(false);
        // Unchecking writes false back to the stored preferences.
        QCOMPARE(store.manager().read_current().at("unicode_substring_highlight").get<bool>(), false);
        QCOMPARE(f.prompts->verdict(), QString());
    }
};

QTEST_MAIN(TestWordHighlight)
#include "test_word_highlight.moc"
