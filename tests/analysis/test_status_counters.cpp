// SPDX-License-Identifier: GPL-3.0-or-later
// The status-bar counters as an area of their own: an editor, a status bar, the commands and
// the preferences, and no main window.
#include "analysis/status_counters.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "settings/preferences.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace kavrel;

namespace {

// Builds the counters' surroundings inside one plain widget: an editor and a status bar stacked in
// a vertical layout, and five checkable actions, all starting checked, handed to the counters with
// set_commands. Members are destroyed in reverse order, so counters goes first while the editor,
// bar and actions owned by window still exist.
struct Area {
    Area()
    {
        auto* layout = new QVBoxLayout(&window);
        editor = new CodeEditor(&window);
        bar = new QStatusBar(&window);
        layout->addWidget(editor);
        layout->addWidget(bar);
        counters = std::make_unique<StatusCounters>(editor, bar, &window);
        for (QAction** action :
             {&commands.words, &commands.sentences, &commands.chars, &commands.line, &commands.col}) {
            *action = new QAction(&window);
            (*action)->setCheckable(true);
            (*action)->setChecked(true);
        }
        counters->set_commands(commands);
    }

    // Types `text` and lets the counters' pause run out.
    void type(const QString& text)
    {
        // Inserting text must start the pause timer; stopping it and calling _update_status_bar
        // directly gives the count the timer would have given, without waiting for it.
        editor->insertPlainText(text);
        QVERIFY(counters->status_update_timer()->isActive());
        counters->status_update_timer()->stop();
        counters->_update_status_bar();
    }

    QWidget window;
    CodeEditor* editor = nullptr;
    QStatusBar* bar = nullptr;
    StatusCounters::Commands commands;
    std::unique_ptr<StatusCounters> counters;
};

} // namespace

class TestStatusCounters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void counts_the_editor_it_is_given()
    {
        Area a;
        // Five words and two sentences; the text is 26 UTF-16 units long, all in the BMP, so the
        // cursor after it shows as column 27, counted from one. The counted revision must equal
        // the document's, tying the labels to this very text.
        a.type(QStringLiteral("தமிழ் நாடு and two. Three!"));
        QCOMPARE(a.counters->words_label->text(), QStringLiteral("Words: 5"));
        QCOMPARE(a.counters->sentences_label->text(), QStringLiteral("Sentences: 2"));
        QCOMPARE(a.counters->col_label->text(), QStringLiteral("Col 27"));
        QCOMPARE(a.counters->counted_revision(), a.editor->document()->revision());
    }

    // Applied preferences set the labels and check marks without asking for a save; a command
    // changed by the user asks for one.
    void preferences_in_and_out()
    {
        Area a;
        QSignalSpy saves(a.counters.get(), &StatusCounters::preferences_changed);
        Preferences p;
        p.status_show_sentences = false;
        p.reading_time_enabled = true;
        p.tamil_reading_wpm = 50;
        // Applying preferences emits no preferences_changed; the spy checks that it stays at zero.
        a.counters->apply_preferences(p);
        QVERIFY(!a.commands.sentences->isChecked());
        QVERIFY(a.counters->sentences_label->isHidden());
        QVERIFY(!a.counters->reading_time_label->isHidden());
        QCOMPARE(saves.count(), 0);

        Preferences stored;
        a.counters->store_preferences(stored);
        QCOMPARE(stored.status_show_sentences, false);
        QCOMPARE(stored.reading_time_enabled, true);
        QCOMPARE(stored.tamil_reading_wpm, 50);

        // Toggling an action after apply_preferences counts as a user change: one
        // preferences_changed, and the words label hides.
        a.commands.words->setChecked(false);
        QCOMPARE(saves.count(), 1);
        QVERIFY(a.counters->words_label->isHidden());
        a.counters->store_preferences(stored);
        QCOMPARE(stored.status_show_words, false);
    }

    void word_counter_click_is_reported()
    {
        Area a;
        QSignalSpy clicks(a.counters.get(), &StatusCounters::word_counter_clicked);
        // The window must be shown and exposed before QTest::mouseClick can deliver a click to the
        // label.
        a.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a.window));
        QTest::mouseClick(a.counters->words_label, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }
};

// QTEST_MAIN starts a GUI application, which the widgets need; the moc include supplies the
// Q_OBJECT code for a class defined in this .cpp.
QTEST_MAIN(TestStatusCounters)
#include "test_status_counters.moc"
