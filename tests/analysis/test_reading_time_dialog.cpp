// SPDX-License-Identifier: GPL-3.0-or-later
// The Reading Time dialog on its own (texts, the eight speeds, rows that follow the check box)
// and as the window runs it: OK applies, saves and shows the new estimate at once; Cancel
// changes nothing.
#include "analysis/reading_time_dialog.h"
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "settings/settings_manager.h"
#include "support/child_widget.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace kavrel;
using namespace kavrel::test;

namespace {

QList<QWidget*> speed_rows(const QWidget& dialog)
{
    // The two speed rows as four widgets, each looked up by object name. Both rows are checked
    // together for visibility and enabled state.
    return {child<QLabel>(dialog, "tamil_speed_label"), child<QComboBox>(dialog, "tamil_speed_combo"),
            child<QLabel>(dialog, "english_speed_label"), child<QComboBox>(dialog, "english_speed_combo")};
}

void choose_speed(QComboBox* combo, int wpm)
{
    // The item is found by its stored words-per-minute value, not by its text. A QVERIFY failure
    // returns only from this helper, leaving the combo box unchanged.
    const int index = combo->findData(wpm);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

// Runs the window's Reading Time command; `answer` gets the open dialog, sets its widgets as a
// user would and presses one of its buttons. Returns the dialog's style sheet as shown.
QString run_dialog(Notepad& w, const std::function<void(ReadingTimeDialog&)>& answer)
{
    QString style_sheet;
    bool answered = false;
    // trigger() blocks inside the dialog's event loop. A zero-delay timer therefore fires once the
    // dialog is up, and it finds the dialog as the active modal widget.
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = qobject_cast<ReadingTimeDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no Reading Time dialog is open");
            return;
        }
        style_sheet = dialog->styleSheet();
        answered = true;
        answer(*dialog);
        // If a failed check returned from answer before a button was pressed, closing the dialog
        // here lets trigger() return instead of hanging.
        if (dialog->isVisible())
            dialog->reject(); // a failed check left it open
    });
    w.reading_time_act->trigger();
    // answered stays false if the timer found no dialog. The test stops because the checks that
    // follow would mean nothing.
    if (!answered)
        qFatal("the Reading Time command opened no dialog");
    return style_sheet;
}

void press(ReadingTimeDialog& dialog, QDialogButtonBox::StandardButton which)
{
    // Clicking the real standard button lets the dialog run its own accept or reject path, as a
    // user's click would.
    child<QDialogButtonBox>(dialog, "buttons")->button(which)->click();
}

} // namespace

class TestReadingTimeDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_and_speeds()
    {
        // The arguments are the enabled state, the Tamil speed and the English speed, as the
        // checks below bear out: checked, 200 and 350.
        ReadingTimeDialog dialog(true, 200, 350);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Reading Time"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.minimumWidth(), 560);
        auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 10);

        auto* check = child<QCheckBox>(dialog, "reading_time_check");
        QCOMPARE(check->text(), QStringLiteral("Enable reading time estimate in the status bar"));
        QVERIFY(check->isChecked());
        QCOMPARE(child<QLabel>(dialog, "tamil_speed_label")->text(), QStringLiteral("Tamil Reading Speed:"));
        QCOMPARE(child<QLabel>(dialog, "english_speed_label")->text(), QStringLiteral("English Reading Speed:"));

        for (const char* name : {"tamil_speed_combo", "english_speed_combo"}) {
            auto* combo = child<QComboBox>(dialog, name);
            QCOMPARE(combo->count(), 8);
            for (int i = 0; i < 8; ++i) {
                // Item i holds 50 × (i + 1), so the eight items run from 50 to 400. For example,
                // index 3 holds 200.
                const int wpm = 50 * (i + 1);
                QCOMPARE(combo->itemText(i), QStringLiteral("%1 words per minute").arg(wpm));
                QCOMPARE(combo->itemData(i).toInt(), wpm);
            }
        }
        QCOMPARE(child<QComboBox>(dialog, "tamil_speed_combo")->currentText(), QStringLiteral("200 words per minute"));
        QCOMPARE(dialog.tamil_wpm(), 200);
        QCOMPARE(dialog.english_wpm(), 350);

        auto* explanation = child<QLabel>(dialog, "reading_time_explanation");
        QCOMPARE(explanation->text(),
                 QStringLiteral("How this is calculated: Each word is classified as Tamil, English, or Other. We then "
                                "compute weighted reading time using T = (W_t / R_t) + (W_e / R_e) + (W_o / R_o), "
                                "where W = word counts and R = reading speeds in words per minute. For Other words, "
                                "R_o is fixed at 180 wpm. This handles mixed Tamil-English text naturally."));
        QVERIFY(explanation->wordWrap());
        QCOMPARE(explanation->styleSheet(), QStringLiteral("color: gray;"));

        auto* buttons = child<QDialogButtonBox>(dialog, "buttons");
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    }

    void speed_rows_follow_the_check_box()
    {
        ReadingTimeDialog dialog(false, 150, 250);
        // The dialog is shown and exposed first, because isVisible() is false for every child of
        // an unshown window, which would make the visibility checks meaningless.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QWidget* row : speed_rows(dialog))
            QVERIFY(!row->isVisible() && !row->isEnabled());

        auto* check = child<QCheckBox>(dialog, "reading_time_check");
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(check->isChecked());
        for (QWidget* row : speed_rows(dialog))
            QVERIFY(row->isVisible() && row->isEnabled());

        QTest::mouseClick(check, Qt::LeftButton);
        for (QWidget* row : speed_rows(dialog))
            QVERIFY(!row->isVisible() && !row->isEnabled());
    }

    void ok_switches_the_estimate_on_and_off()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        StatusCounters& counters = probe.counters();
        PreferencesStore& store = probe.preferences();
        w.editor->insertPlainText(QStringLiteral("நான் ஒரு மாணவன் and a student."));
        // Stopping the delayed update and calling it directly puts the label in step with the text
        // at once.
        counters.status_update_timer()->stop();
        counters._update_status_bar();
        QVERIFY(counters.reading_time_label->isHidden());

        const QString style_sheet = run_dialog(w, [](ReadingTimeDialog& d) {
            QVERIFY(!d.estimate_enabled());
            QCOMPARE(d.tamil_wpm(), 150);
            QCOMPARE(d.english_wpm(), 250);
            child<QCheckBox>(d, "reading_time_check")->click();
            press(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(style_sheet, probe.theme()._make_dialog_stylesheet());
        QVERIFY(counters.reading_time_enabled());
        QVERIFY(!counters.reading_time_label->isHidden());
        // Three Tamil and three English words give 50% each. The time is 3/150 + 3/250 ≈ 0.03
        // minutes, shown as "<1 min".
        QCOMPARE(counters.reading_time_label->text(), QStringLiteral("Read: <1 min | Ta 50% En 50%"));
        QCOMPARE(store.manager().read_current().at("reading_time_enabled").get<bool>(), true);

        // Changing only a speed changes the estimate at once.
        QTextCursor end(w.editor->document());
        end.movePosition(QTextCursor::End);
        QStringList tamil;
        for (int i = 0; i < 97; ++i)
            tamil << QStringLiteral("தமிழ்");
        end.insertText(QLatin1Char(' ') + tamil.join(QLatin1Char(' ')));
        counters.status_update_timer()->stop();
        counters._update_status_bar();
        // Ninety-seven more Tamil words make 100 Tamil and 3 English: 100/103 ≈ 97% and 3/103 ≈
        // 3%. At 150 wpm the time is still under a minute.
        QCOMPARE(counters.reading_time_label->text(), QStringLiteral("Read: <1 min | Ta 97% En 3%"));
        run_dialog(w, [](ReadingTimeDialog& d) {
            choose_speed(child<QComboBox>(d, "tamil_speed_combo"), 50);
            press(d, QDialogButtonBox::Ok);
        });
        QCOMPARE(probe._preference_values().tamil_reading_wpm, 50);
        // With 100 Tamil words at 50 wpm and 3 English words at 250 wpm, 2 + 0.012 = 2.012
        // minutes, shown as "3 min". The label changed without another status update.
        QCOMPARE(counters.reading_time_label->text(), QStringLiteral("Read: 3 min | Ta 97% En 3%"));
        QCOMPARE(store.manager().read_current().at("tamil_reading_wpm").get<int>(), 50);

        run_dialog(w, [](ReadingTimeDialog& d) {
            QVERIFY(d.estimate_enabled());
            QCOMPARE(d.tamil_wpm(), 50);
            child<QCheckBox>(d, "reading_time_check")->click();
            press(d, QDialogButtonBox::Ok);
        });
        QVERIFY(!counters.reading_time_enabled());
        QVERIFY(counters.reading_time_label->isHidden());
        // Turning the estimate off clears the label's text as well as hiding it.
        QCOMPARE(counters.reading_time_label->text(), QString());
        QCOMPARE(store.manager().read_current().at("reading_time_enabled").get<bool>(), false);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void cancel_changes_nothing()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        StatusCounters& counters = probe.counters();
        PreferencesStore& store = probe.preferences();
        w.editor->insertPlainText(QStringLiteral("one two three"));
        counters.status_update_timer()->stop();
        counters._update_status_bar();
        // The counts and the whole settings text are recorded now, to be compared after Cancel.
        const auto record = counters.document_counts();
        const std::string settings_before = store.manager().read_current().dump();

        // Every control in the dialog is changed before Cancel, so a leak from any one of them
        // would show in the checks below.
        run_dialog(w, [](ReadingTimeDialog& d) {
            child<QCheckBox>(d, "reading_time_check")->click();
            choose_speed(child<QComboBox>(d, "tamil_speed_combo"), 400);
            choose_speed(child<QComboBox>(d, "english_speed_combo"), 50);
            press(d, QDialogButtonBox::Cancel);
        });
        QVERIFY(!counters.reading_time_enabled());
        QCOMPARE(probe._preference_values().tamil_reading_wpm, 150);
        QCOMPARE(probe._preference_values().english_reading_wpm, 250);
        QVERIFY(counters.reading_time_label->isHidden());
        QCOMPARE(counters.document_counts(), record);
        // The settings are compared as whole dumped text, so a change to any key fails the test.
        QCOMPARE(store.manager().read_current().dump(), settings_before);
        QCOMPARE(f.prompts->verdict(), QString());
    }
};

QTEST_MAIN(TestReadingTimeDialog)
#include "test_reading_time_dialog.moc"
