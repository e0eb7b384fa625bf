// SPDX-License-Identifier: GPL-3.0-or-later
// The word index overlay in the window: the stored look and visibility at start-up, the
// command, the word counter's click, and numbers that end at the status bar's word count.
#include "app/notepad.h"
#include "appearance/theme.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "editor/word_index_overlay.h"
#include "support/test_files.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// allow_exceptions is false, so text that does not parse yields a discarded value instead of a
// thrown exception.
nlohmann::json read_settings(const WindowFixture& f)
{
    return nlohmann::json::parse(read_bytes(f.settings_path()).toStdString(), nullptr, false);
}

} // namespace

class TestNotepadWordIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stored_preferences_reach_the_overlay_at_start_up()
    {
        // The colour and alignment are stored with blanks and capitals, and the overlay reports
        // them trimmed and lowercased ("black", "left"); the stored text opacity of 200 becomes
        // the text colour's alpha.
        WindowFixture f(WindowFixture::Settings{
            "{\"word_index_enabled\": true, \"word_index_color\": \" Black \", \"word_index_alignment\": \"LEFT\", "
            "\"word_index_adaptive_density\": false, \"word_index_top_margin\": 60, "
            "\"word_index_text_opacity\": 200}"});
        Notepad& w = *f.window;
        CodeEditor& editor = *w.editor;
        const WordIndexOverlay& overlay = *editor.wordIndexOverlay();

        QVERIFY(w.word_index_act->isChecked());
        QVERIFY(editor.isWordIndexVisible());
        QVERIFY(!overlay.isHidden());
        QCOMPARE(overlay.textColorName(), QStringLiteral("black"));
        QCOMPARE(overlay.labelAlignmentName(), QStringLiteral("left"));
        QVERIFY(!editor.wordIndexAdaptiveDensity());
        QCOMPARE(editor.wordIndexTopMargin(), 60);
        QCOMPARE(overlay._text_color().alpha(), 200);
        // Opacities the file lacks come from the colour's preset.
        QCOMPARE(overlay._wash_color().alpha(), is_dark_color(editor.palette().color(QPalette::Base)) ? 88 : 76);
        QVERIFY(f.prompts->verdict().isEmpty());
    }

    void the_word_counter_and_the_command_toggle_the_overlay()
    {
        WindowFixture f(WindowFixture::Settings{"{\"word_index_enabled\": true}"});
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const WordIndexOverlay& overlay = *w.editor->wordIndexOverlay();
        QVERIFY(overlay.isVisible());

        // A click on the word counter does what the command does: it unchecks the action, hides
        // the overlay and writes word_index_enabled to the settings file at once, which
        // read_settings reads back.
        QTest::mouseClick(counters.count_label, Qt::LeftButton);
        QVERIFY(!w.word_index_act->isChecked());
        QVERIFY(!w.editor->isWordIndexVisible());
        QVERIFY(overlay.isHidden());
        QCOMPARE(read_settings(f)["word_index_enabled"], false);

        w.word_index_act->trigger();
        QVERIFY(!overlay.isHidden());
        QCOMPARE(read_settings(f)["word_index_enabled"], true);
        // Triggering the action again shows the overlay and stores true.
        QCOMPARE(w.word_index_act->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+W")));
        QCOMPARE(counters.count_label->toolTip(), QStringLiteral("Toggle Word Index overlay"));
        QVERIFY(f.prompts->verdict().isEmpty());
    }

    void the_last_number_is_the_word_count()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        StatusCounters& counters = NotepadProbe(w).counters();
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The text mixes Tamil and English words, a dash, a contraction, a number joined to Tamil
        // by a hyphen and a blank line, so the overlay and the counter must agree on several word
        // boundaries.
        w.editor->setPlainText(QStringLiteral("கவிதை எழுதினான் — a poem, written at dawn.\n\n"
                                              "அவன் don't stop; 2026-ல் புதிய நூல்!\n"
                                              "கடிதம் கட"));
        // The counter is refreshed by hand before the overlay is shown, so the words label holds
        // the count for this text.
        counters._update_status_bar();
        w.word_index_act->trigger();
        WordIndexOverlay& overlay = *w.editor->wordIndexOverlay();
        const auto items = overlay._build_draw_items(overlay.rect());
        QVERIFY(!items.empty());
        // The labels must run 1, 2, 3 and so on without a gap or repeat, so the last label is the
        // overlay's word total and must equal the status bar's count.
        for (std::size_t i = 0; i < items.size(); ++i)
            QCOMPARE(items[i].text, QString::number(i + 1));
        QCOMPARE(counters.words_label->text(), QStringLiteral("Words: %1").arg(items.back().text));
        QVERIFY(f.prompts->verdict().isEmpty());
    }
};

QTEST_MAIN(TestNotepadWordIndex)
#include "test_notepad_word_index.moc"
