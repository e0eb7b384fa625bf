// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's counters as the window keeps them: document counts after a pause in typing,
// selection counts once the selection settles, the Status Bar menu's check marks, the caret's
// line and column, the menu that a click on the bar's free area opens, and the notice of a
// document that holds letters in both Unicode forms.
#include "analysis/mixed_forms_notice.h"
#include "app/notepad.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBlock>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// The four counter texts that change with counts; line and column are read straight from their
// labels where a test needs them.
struct LabelTexts {
    QString words, sentences, chars, reading;
};

// Reads the labels' current text only, so it shows whatever was last rendered and never forces a
// recount.
LabelTexts texts(const Notepad& w)
{
    StatusCounters& counters = NotepadProbe(w).counters();
    return {counters.words_label->text(), counters.sentences_label->text(), counters.chars_label->text(),
            counters.reading_time_label->text()};
}

// Puts `text` into the editor as typing would and lets the pause run out.
void type_and_settle(Notepad& w, const QString& text)
{
    // Stopping the pending timer and calling the refresh by hand stands in for the pause running
    // out, so the test doesn't wait 250 ms per edit; the QVERIFY first proves that the insert did
    // arm the timer.
    StatusCounters& counters = NotepadProbe(w).counters();
    w.editor->insertPlainText(text);
    QVERIFY(counters.status_update_timer()->isActive());
    counters.status_update_timer()->stop();
    counters._update_status_bar();
}

// Setting `from` and then `to` with KeepAnchor leaves the anchor at `from`, so `to` < `from` makes
// a backwards selection with the caret at the lower position.
void select(Notepad& w, int from, int to)
{
    QTextCursor cursor = w.editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    w.editor->setTextCursor(cursor);
}

// The minimum widths of the words, sentences, characters and reading-time labels.
QList<int> counter_widths(const Notepad& w)
{
    StatusCounters& counters = NotepadProbe(w).counters();
    return {counters.words_label->minimumWidth(), counters.sentences_label->minimumWidth(),
            counters.chars_label->minimumWidth(), counters.reading_time_label->minimumWidth()};
}

// Index 0 holds the narrow samples used while no selection is counted and index 1 the wide ones
// used for "N of M" texts; each sample is measured in the window's font so it can be compared with
// the labels' minimum widths.
QList<int> sample_widths(const Notepad& w, bool wide)
{
    QList<int> out;
    for (const char* sample : StatusCounters::_COUNTER_WIDTHS[wide ? 1 : 0])
        out << w.fontMetrics().horizontalAdvance(QLatin1String(sample));
    return out;
}

// Matches on the exact text "&View", mnemonic included; a null result makes the caller's later
// dereference fail the test.
QMenu* view_menu(const Notepad& w)
{
    for (QAction* a : w.menuBar()->actions()) {
        if (a->text() == QStringLiteral("&View"))
            return a->menu();
    }
    return nullptr;
}

} // namespace

class TestStatusBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each minimum width must equal the advance of a sample string of the longest expected text,
    // so labels don't jump in width as counts grow.
    void labels_in_order_with_their_widths()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        WordHighlighter& highlighter = NotepadProbe(w).highlighter();
        // The count label and the words label are the same object, so the word counter doubles as
        // the toggle for the Word Index overlay.
        QCOMPARE(counters.count_label, counters.words_label);
        QCOMPARE(counters.words_label->toolTip(), QStringLiteral("Toggle Word Index overlay"));
        QVERIFY(counters.reading_time_label->isHidden()); // reading time is off by default

        const QFontMetrics metrics = w.fontMetrics();
        const std::pair<QLabel*, const char*> minimums[] = {
            {highlighter.word_match_label, "Matches: 0000"},
            {counters.words_label, "Words: 000000"},
            {counters.sentences_label, "Sentences: 00000"},
            {counters.chars_label, "Chars: 0000000"},
            {counters.line_label, "Ln 000000"},
            {counters.col_label, "Col 0000"},
            {counters.reading_time_label, "Read: 000 min | Ta 100% En 100%"},
        };
        for (const auto& [label, sample] : minimums)
            QCOMPARE(label->minimumWidth(), metrics.horizontalAdvance(QLatin1String(sample)));

        // Left to right as permanent widgets.
        counters.reading_time_label->show();
        // Geometry is only laid out once the window is shown and exposed; without this every label
        // would sit at the origin and the order check would fail.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QLabel* order[] = {counters.reading_time_label, highlighter.word_match_label,
                                 counters.words_label,        counters.sentences_label,
                                 counters.chars_label,        counters.line_label,
                                 counters.col_label,          w.layout_label};
        // Each pair must not overlap and must run strictly left to right, from the reading-time
        // label at the left to the layout label at the right, all parented to the status bar.
        for (int i = 1; i < 8; ++i) {
            QVERIFY2(order[i - 1]->geometry().right() < order[i]->geometry().left(),
                     qPrintable(order[i - 1]->objectName() + QStringLiteral(" before ") + order[i]->objectName()));
            QCOMPARE(order[i]->parentWidget(), w.status);
        }
    }

    void empty_document()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        const LabelTexts shown = texts(w);
        QCOMPARE(shown.words, QStringLiteral("Words: 0"));
        QCOMPARE(shown.sentences, QStringLiteral("Sentences: 0"));
        QCOMPARE(shown.chars, QStringLiteral("Chars: 0"));
        QCOMPARE(counters.line_label->text(), QStringLiteral("Ln 1"));
        QCOMPARE(counters.col_label->text(), QStringLiteral("Col 1"));

        // Reading time starts hidden, so it is switched on and refreshed by hand; with no words
        // the estimate is "<1 min" and carries no script percentages.
        NotepadProbe(w).change_preferences([](Preferences& p) { p.reading_time_enabled = true; });
        counters._update_status_bar();
        QCOMPARE(counters.reading_time_label->text(), QStringLiteral("Read: <1 min"));
    }

    // Typing only arms the timer; the counts record is rebuilt when the timer runs out, and only
    // if the text or a setting changed.
    void document_is_counted_after_a_pause_and_only_when_changed()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        StatusCounters& counters = probe.counters();
        probe.change_preferences([](Preferences& p) { p.reading_time_enabled = true; });
        counters._update_status_bar();
        // The record is compared by identity later: an equal pointer means nothing was recounted.
        const auto empty_record = counters.document_counts();

        // Every keystroke restarts the wait; nothing is counted before it runs out.
        for (const QString& key : {QStringLiteral("Hello"), QStringLiteral(" there."), QStringLiteral(" வணக்கம்")}) {
            w.editor->insertPlainText(key);
            QVERIFY(counters.status_update_timer()->isActive());
            // Each insert restarts the 250 ms single wait, so remaining time stays above 200 even
            // after several keys in a row.
            QCOMPARE(counters.status_update_timer()->interval(), 250);
            QVERIFY(counters.status_update_timer()->remainingTime() > 200);
            QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 0"));
            QCOMPARE(counters.document_counts(), empty_record);
        }
        counters.status_update_timer()->stop();
        counters._update_status_bar();
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 3"));
        QCOMPARE(counters.sentences_label->text(), QStringLiteral("Sentences: 2"));
        // "Hello" 5 + " there." 7 + " வணக்கம்" 8 units gives 20 characters; one Tamil word of
        // three gives Ta 33% and En 67%.
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: 20"));
        QCOMPARE(counters.reading_time_label->text(), QStringLiteral("Read: <1 min | Ta 33% En 67%"));

        // Caret moves, selections and another refresh leave the record alone.
        const auto record = counters.document_counts();
        w.editor->moveCursor(QTextCursor::Start);
        select(w, 0, 5);
        counters._update_selection_counts();
        w.editor->moveCursor(QTextCursor::End);
        counters._update_status_bar();
        QCOMPARE(counters.document_counts(), record);

        // A new reading speed or a new edit does count again.
        probe.change_preferences([](Preferences& p) { p.tamil_reading_wpm = 50; });
        counters._update_status_bar();
        // A changed reading speed invalidates the stored estimate, so a new record is made even
        // though the text is unchanged.
        QVERIFY(counters.document_counts() != record);
        const auto after_speed = counters.document_counts();
        type_and_settle(w, QStringLiteral(" more"));
        QVERIFY(counters.document_counts() != after_speed);
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 4"));
    }

    // When the selection covers the whole document, the selection reuses the document's record
    // instead of counting the same text a second time.
    void select_all_shares_the_document_record()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        NotepadProbe(w).change_preferences([](Preferences& p) { p.reading_time_enabled = true; });
        type_and_settle(w, QStringLiteral("One two three. Four five!\nநான் six"));
        // 34 characters: "One two three." 14, " Four five!" 11, the newline 1, "நான்" 4 and " six"
        // 4.
        const QString reading = *counters.document_counts()->reading;

        w.editor->selectAll();
        QVERIFY(counters.selection_count_timer()->isActive());
        QCOMPARE(counters.selection_count_timer()->interval(), 250);
        // The selection timer has only been armed, so the labels still show the plain document
        // counts.
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 7")); // not until the selection settles
        QVERIFY(counters._selection_is_whole_document());

        const auto record = counters.document_counts();
        counters.selection_count_timer()->stop();
        counters._update_selection_counts();
        // Pointer equality is the proof of sharing; a recount would yield a distinct record even
        // with equal numbers.
        QCOMPARE(counters.selection_counts(), record); // the same record: nothing counted twice
        QCOMPARE(counters.document_counts(), record);
        const LabelTexts shown = texts(w);
        QCOMPARE(shown.words, QStringLiteral("Words: 7 of 7"));
        QCOMPARE(shown.sentences, QStringLiteral("Sentences: 3 of 3"));
        QCOMPARE(shown.chars, QStringLiteral("Chars: 34 of 34"));
        QCOMPARE(shown.reading, QStringLiteral("Read (sel): ") + reading);
        // "of" texts switch all four counters to the wide sample widths.
        QCOMPARE(counter_widths(w), sample_widths(w, true));
    }

    // A selection that ends at the end of the text but doesn't start at 0 is not treated as the
    // whole document, so it gets its own record.
    void selection_reaching_the_end_from_elsewhere_is_counted_on_its_own()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        type_and_settle(w, QStringLiteral("alpha beta gamma"));
        // Positions 1 to 16 select "lpha beta gamma": 15 characters, and the partial first word
        // still counts, giving 3 words.
        select(w, 1, 16);
        QVERIFY(!counters._selection_is_whole_document());
        counters._update_selection_counts();
        QVERIFY(counters.selection_counts());
        QVERIFY(counters.selection_counts() != counters.document_counts());
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 3 of 3"));
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: 15 of 16"));

        // Selected backwards from the end, the same.
        select(w, 16, 6);
        // Backwards from 16 to 6 selects "beta gamma": 2 words and 10 characters, the same as a
        // forward selection.
        counters._update_selection_counts();
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 2 of 3"));
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: 10 of 16"));
    }

    // With 4000 words and a stop after every tenth, the document has 400 sentences, and 120
    // selected words hold 12 of them.
    void selection_shows_part_of_total()
    {
        // 4000 words, a full stop after every tenth; the first 120 words are selected.
        QStringList words;
        for (int i = 1; i <= 4000; ++i)
            words << (i % 10 == 0 ? QStringLiteral("ab.") : QStringLiteral("ab"));
        const QString text = words.join(QLatin1Char(' '));
        // The first 120 words are 12 "ab." (36 units) and 108 "ab" (216 units) with 119 spaces, so
        // the selection ends at 371.
        const int end_of_120 = int(words.mid(0, 120).join(QLatin1Char(' ')).size());

        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        type_and_settle(w, text);
        select(w, 0, end_of_120);
        counters._update_selection_counts();
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 120 of 4000"));
        QCOMPARE(counters.sentences_label->text(), QStringLiteral("Sentences: 12 of 400"));
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: %1 of %2").arg(end_of_120).arg(text.size()));

        // An edit while the selection stays recounts both.
        QTextCursor far_end(w.editor->document());
        // The edit goes through a separate cursor at the end so the editor's own selection stays
        // untouched.
        far_end.movePosition(QTextCursor::End);
        far_end.insertText(QStringLiteral(" cd"));
        counters.status_update_timer()->stop();
        counters._update_status_bar();
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 120 of 4001"));
    }

    // Dropping a selection restores the document texts at once from the stored record, without
    // waiting for a timer or recounting.
    void clearing_a_selection_renders_at_once()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        type_and_settle(w, QStringLiteral("alpha beta gamma"));
        QCOMPARE(counter_widths(w), sample_widths(w, false));
        select(w, 0, 5);
        counters._update_selection_counts();
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 1 of 3"));
        QCOMPARE(counter_widths(w), sample_widths(w, true));

        const auto record = counters.document_counts();
        // Moving the caret collapses the selection, which clears the selection record and stops
        // its timer straight away.
        w.editor->moveCursor(QTextCursor::End); // the click that drops the selection
        QVERIFY(!counters.selection_counts());
        QVERIFY(!counters.selection_count_timer()->isActive());
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 3"));
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: 16"));
        QCOMPARE(counter_widths(w), sample_widths(w, false));
        // Pointer equality shows the restored labels came from the existing record, not a new
        // count.
        QCOMPARE(counters.document_counts(), record); // stored numbers only

        // A selection dropped before it settled is never counted.
        select(w, 0, 5);
        // Selecting arms the 250 ms wait; collapsing before it fires stops it, so the short-lived
        // selection never gets a count.
        QVERIFY(counters.selection_count_timer()->isActive());
        w.editor->moveCursor(QTextCursor::Start);
        QVERIFY(!counters.selection_count_timer()->isActive());
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 3"));
    }

    // Each row names a Status Bar action, the label it governs, its settings key and the label
    // text for "Two words" with the caret at its end.
    void hiding_and_showing_a_counter_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << "status_words_act" << "words_label" << "status_show_words" << "Words: 2";
        QTest::newRow("sentences") << "status_sentences_act" << "sentences_label" << "status_show_sentences"
                                   << "Sentences: 1";
        QTest::newRow("chars") << "status_chars_act" << "chars_label" << "status_show_chars" << "Chars: 9";
        QTest::newRow("line") << "status_line_act" << "line_label" << "status_show_line" << "Ln 1";
        QTest::newRow("col") << "status_col_act" << "col_label" << "status_show_col" << "Col 10";
    }

    // Unchecking a counter hides and blanks its label and stores false under its key; checking it
    // again counts afresh and stores true.
    void hiding_and_showing_a_counter()
    {
        QFETCH(QString, command);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(QString, text);
        WindowFixture f;
        Notepad& w = *f.window;
        PreferencesStore& store = NotepadProbe(w).preferences();
        type_and_settle(w, QStringLiteral("Two words"));
        auto* action = w.findChild<QAction*>(command);
        auto* shown = w.findChild<QLabel*>(label);
        QVERIFY(action && shown);
        QVERIFY(action->isChecked());
        QCOMPARE(shown->text(), text);

        action->setChecked(false);
        QVERIFY(shown->isHidden());
        // A hidden counter is emptied as well as hidden, and the later edit proves that it stays
        // empty until it is shown again.
        QCOMPARE(shown->text(), QString());
        QCOMPARE(store.manager().read_current().at(key.toStdString()).get<bool>(), false);
        type_and_settle(w, QStringLiteral("!")); // a hidden counter is left alone
        QCOMPARE(shown->text(), QString());

        action->setChecked(true);
        QVERIFY(!shown->isHidden());
        // After the typed "!", the text is "Two words!": characters go from 9 to 10 and the column
        // from 10 to 11, while words, sentences and line are unchanged.
        QCOMPARE(shown->text(), text == QStringLiteral("Col 10") ? QStringLiteral("Col 11")
                                : text == QStringLiteral("Chars: 9")   ? QStringLiteral("Chars: 10")
                                                                       : text);
        QCOMPARE(store.manager().read_current().at(key.toStdString()).get<bool>(), true);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // A counter that was off while the record was made has no value in it, so turning it on must
    // build a new record.
    void showing_a_counter_counts_it_again()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        type_and_settle(w, QStringLiteral("One. Two."));
        w.status_sentences_act->setChecked(false);
        counters._update_status_bar();
        // With sentences unchecked, the record's sentences value is left empty rather than
        // counted.
        QVERIFY(!counters.document_counts()->sentences);
        const auto record = counters.document_counts();
        w.status_sentences_act->setChecked(true);
        QVERIFY(counters.document_counts() != record);
        QCOMPARE(counters.document_counts()->sentences.value_or(-1), qsizetype(2));
        QCOMPARE(counters.sentences_label->text(), QStringLiteral("Sentences: 2"));
    }

    // With every count and reading time off, no records are kept at all, yet line and column still
    // track the caret.
    void all_counters_off_still_follow_the_caret()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        type_and_settle(w, QStringLiteral("first line\nsecond"));
        select(w, 0, 5);
        counters._update_selection_counts();
        for (QAction* a : {w.status_words_act, w.status_sentences_act, w.status_chars_act})
            a->setChecked(false);
        counters._update_status_bar();
        QVERIFY(!counters.reading_time_enabled());
        QVERIFY(!counters.document_counts());
        QVERIFY(!counters.selection_counts());
        // No counted revision is stored either, since nothing was counted.
        QVERIFY(!counters.counted_revision());

        QTextCursor cursor = w.editor->textCursor();
        // Position 14 lies in the second paragraph, which starts at 11 after "first line\n", so
        // the column is 14 - 11 + 1 = 4.
        cursor.setPosition(14);
        w.editor->setTextCursor(cursor);
        QCOMPARE(counters.line_label->text(), QStringLiteral("Ln 2"));
        QCOMPARE(counters.col_label->text(), QStringLiteral("Col 4"));
        select(w, 0, 3);
        counters._update_selection_counts();
        type_and_settle(w, QStringLiteral("x"));
        QVERIFY(!counters.document_counts());
        QVERIFY(!counters.selection_counts());
        QCOMPARE(counters.col_label->text(), QStringLiteral("Col 2"));
    }

    // The line number counts paragraphs (text blocks), not the visual lines that word wrap
    // produces.
    void line_counts_paragraphs_of_a_wrapped_paragraph()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        QVERIFY(w.editor->isWordWrap());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList words;
        for (int i = 0; i < 400; ++i)
            words << QStringLiteral("word");
        w.editor->setPlainText(words.join(QLatin1Char(' ')) + QStringLiteral("\nnext"));
        QVERIFY(w.editor->document()->firstBlock().layout()->lineCount() > 3);
        w.editor->moveCursor(QTextCursor::Start);
        // Two Down moves stay inside the first, wrapped paragraph, so the line stays 1 while the
        // column grows past 1.
        w.editor->moveCursor(QTextCursor::Down);
        w.editor->moveCursor(QTextCursor::Down);
        QCOMPARE(w.editor->textCursor().blockNumber(), 0);
        QCOMPARE(counters.line_label->text(), QStringLiteral("Ln 1"));
        QCOMPARE(counters.col_label->text(),
                 QStringLiteral("Col %1").arg(w.editor->textCursor().positionInBlock() + 1));
        QVERIFY(w.editor->textCursor().positionInBlock() > 0);

        w.editor->moveCursor(QTextCursor::End);
        QCOMPARE(counters.line_label->text(), QStringLiteral("Ln 2"));
        QCOMPARE(counters.col_label->text(), QStringLiteral("Col 5"));
    }

    // Opening a file or starting a new document drops any selection record and shows the new
    // document's counts at once.
    void opening_and_new_refresh_the_counters()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        type_and_settle(w, QStringLiteral("some words here"));
        w.editor->selectAll();
        counters._update_selection_counts();
        QVERIFY(counters.selection_counts());

        // "Three words. Two!\n" is 18 characters, including the newline, with 3 words and 2
        // sentences.
        const QString path = f.write_file(QStringLiteral("doc.txt"), QByteArrayLiteral("Three words. Two!\n"));
        QVERIFY(NotepadProbe(w)._open_file_path(path, false, false));
        QVERIFY(!counters.selection_counts());
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 3"));
        QCOMPARE(counters.sentences_label->text(), QStringLiteral("Sentences: 2"));
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: 18"));
        QCOMPARE(counters.line_label->text(), QStringLiteral("Ln 1"));

        w.editor->moveCursor(QTextCursor::End);
        // The empty prompt verdict afterwards shows that the new document was made without a save
        // question.
        w.new_file();
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: 0"));
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: 0"));
        QCOMPARE(counters.line_label->text(), QStringLiteral("Ln 1"));
        QCOMPARE(f.prompts->verdict(), QString());
    }

    // «கொடு» composed, decomposed and composed again counts 4 characters each way, also in a
    // selection; the mixture is told once, naming the command that repairs it, and a new
    // document may be told again.
    void both_forms_count_alike_and_their_mixture_is_told_once()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        MixedFormsNotice& notice = NotepadProbe(w).forms_notice();
        QSignalSpy told(&notice, &MixedFormsNotice::status_message);
        const QString composed = QStringLiteral("\u0B95\u0BCA\u0B9F\u0BC1");
        // The decomposed spelling is one code unit longer than the composed one (5 against 4) but
        // is still counted as 4 characters.
        const QString decomposed = QStringLiteral("\u0B95\u0BC6\u0BBE\u0B9F\u0BC1");

        const QString path = f.write_file(
            QStringLiteral("forms.txt"), (composed + u' ' + decomposed + u' ' + composed + u'\n').toUtf8());
        QVERIFY(NotepadProbe(w)._open_file_path(path, false, false));
        // Three words of 4 counted characters, two spaces and the newline give 4 + 1 + 4 + 1 + 4 +
        // 1 = 15, though the file holds 16 units.
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: 15"));
        // Units 5 to 10 are exactly the decomposed word, which the selection also counts as 4
        // characters.
        select(w, 5, 10);
        counters._update_selection_counts();
        QCOMPARE(counters.chars_label->text(), QStringLiteral("Chars: 4 of 15"));

        QTRY_COMPARE(told.count(), 1);
        QCOMPARE(w.status->currentMessage(), MixedFormsNotice::MESSAGE);
        QVERIFY(MixedFormsNotice::MESSAGE.contains(QStringLiteral("Edit \u203A Normalize Unicode (NFC)")));
        // More of both forms: nothing more is said.
        w.editor->moveCursor(QTextCursor::End);
        w.editor->insertPlainText(decomposed + u' ' + composed);
        // The notice's timer is stopped and its check run by hand, as with the counters, so the
        // check happens without waiting.
        notice.timer()->stop();
        notice._check();
        QCOMPARE(told.count(), 1);

        // A new document in one form only is no mixture; the other form typed into it is.
        w.editor->document()->setModified(false);
        w.new_file();
        w.editor->insertPlainText(decomposed + u' ' + decomposed);
        notice.timer()->stop();
        notice._check();
        QCOMPARE(told.count(), 1);
        w.editor->insertPlainText(u' ' + composed);
        notice.timer()->stop();
        notice._check();
        QCOMPARE(told.count(), 2);
        // Finishing with an unmodified document keeps teardown free of a save prompt.
        w.editor->document()->setModified(false);
    }

    // The menu lists the three counts, then the reading-time entry, a separator and the caret
    // entries; only the counter entries are checkable and all start checked.
    void status_bar_menu_entries()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QVERIFY(probe.status_bar_menu());
        QStringList entries;
        // Separators are written as a dash and checkable entries get " [x]", so the whole layout
        // compares as one string list.
        for (const QAction* a : probe.status_bar_menu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("—")
                                         : a->text() + (a->isCheckable() ? QStringLiteral(" [x]") : QString()));
        QCOMPARE(entries, QStringList({"Word Count [x]", "Sentence Count [x]", "Character Count [x]", "Reading Time...",
                                       "—", "Cursor Line [x]", "Cursor Column [x]"}));
        for (const char* name : {"status_words_act", "status_sentences_act", "status_chars_act", "status_line_act",
                                 "status_col_act"})
            QVERIFY(w.findChild<QAction*>(QLatin1String(name))->isChecked());
        QVERIFY(w.findChild<QAction*>(QStringLiteral("reading_time_act")));

        // In the View menu, after a separator.
        const QList<QAction*> view = view_menu(w)->actions();
        // The submenu must sit right after a separator and somewhere after the auto-hide scrollbar
        // entry in the View menu.
        const qsizetype at = view.indexOf(probe.status_bar_menu()->menuAction());
        QVERIFY(at > 0);
        QVERIFY(view.at(at - 1)->isSeparator());
        QVERIFY(view.indexOf(w.auto_hide_scrollbar_act) < at);
    }

    // A click on the bar's empty space opens the Status Bar menu; a click on the word counter does
    // not.
    void click_on_the_free_area_opens_the_status_bar_menu()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Four pixels in from the left at mid-height lands in the free area, since the permanent
        // labels are laid out toward the right of the bar.
        QTest::mouseClick(w.status, Qt::LeftButton, {}, QPoint(4, w.status->height() / 2));
        QTRY_VERIFY(probe.status_bar_menu()->isVisible());
        probe.status_bar_menu()->close();
        QTRY_VERIFY(!probe.status_bar_menu()->isVisible());

        // The word counter takes its own click.
        QTest::mouseClick(probe.counters().words_label, Qt::LeftButton);
        // Events are processed once, so any menu popup the click posted would have had its chance
        // to appear before the check.
        QCoreApplication::processEvents();
        QVERIFY(!probe.status_bar_menu()->isVisible());
    }
};

// QTEST_MAIN supplies a full application object, which the window and its widgets need.
QTEST_MAIN(TestStatusBar)
#include "test_status_bar.moc"
