// SPDX-License-Identifier: GPL-3.0-or-later
// The Appearance dialog: the custom-colour rows, the colour chooser, colour presets for the
// opacities, both resets, the colour samples and hints; in the window, Cancel and OK.
#include "app/kavrel_application.h"
#include "app/notepad.h"
#include "appearance/appearance_dialog.h"
#include "editor/code_editor.h"
#include "editor/word_index_overlay.h"
#include "settings/settings_manager.h"
#include "support/child_widget.h"
#include "support/modal_dialog.h"
#include "support/scripted_prompts.h"
#include "support/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QtTest>

#include <functional>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Object names of the label, chooser button, colour sample and hint button of the background and
// text rows. custom_rows_shown checks all eight together, so any widget added to these rows that
// must hide with them belongs in this list.
const char* const CUSTOM_ROW_WIDGETS[] = {
    "background_label", "background_choose_button", "background_preview", "background_info",
    "text_label",       "text_choose_button",       "text_preview",       "text_info",
};

// The order here fixes the order of every expected opacity list in this file: backdrop dark,
// backdrop light, number text, glow dark, glow light. So {0, 70, 255, 230, 17} means backdrop dark
// 0, glow light 17.
const char* const OPACITY_SPINS[] = {"backdrop_dark_spin", "backdrop_light_spin", "text_opacity_spin",
                                     "halo_dark_spin", "halo_light_spin"};

// Selects by item data, the stored key such as "custom" or "grey", not by the visible label. The
// tests therefore keep working if the wording of an entry changes.
void choose(QComboBox* box, const QString& value)
{
    // findData returns -1 when no item carries the value.
    const int index = box->findData(value);
    // The failure names the missing key. It returns from this helper before setCurrentIndex(-1)
    // could clear the combo's selection.
    QVERIFY2(index >= 0, qPrintable(value));
    box->setCurrentIndex(index);
}

// Reads the five opacity spin boxes in OPACITY_SPINS order, so the result can be compared with a
// single list literal.
QList<int> opacities(const QDialog& dialog)
{
    QList<int> values;
    for (const char* name : OPACITY_SPINS)
        values.append(child<QSpinBox>(dialog, name)->value());
    return values;
}

// True only when every widget in CUSTOM_ROW_WIDGETS has the requested visibility. isVisibleTo asks
// relative to the dialog, so the check also works on dialogs that are never shown, as in most
// tests here.
bool custom_rows_shown(const QDialog& dialog, bool shown)
{
    // One widget out of step is enough to return false, so a row that is only half hidden fails.
    for (const char* name : CUSTOM_ROW_WIDGETS) {
        if (child<QWidget>(dialog, name)->isVisibleTo(&dialog) != shown)
            return false;
    }
    return true;
}

// The named button must exist. child() is trusted to find it, and the result is dereferenced
// directly.
void click(const QDialog& dialog, const char* name)
{
    child<QPushButton>(dialog, name)->click();
}

// Runs the window's Appearance command; `answer` gets the open dialog and presses a button.
void run_dialog(Notepad& w, const std::function<void(AppearanceDialog&)>& answer)
{
    // answer_modal gets the action and the callback. When it returns false, the assertion fails
    // with the message that no dialog opened.
    QVERIFY2(answer_modal(w.appearance_act, answer), "the Appearance command opened no dialog");
}

// Presses a standard button of the dialog's button box named "buttons". The box must contain that
// button, because the pointer from button() is used without a check.
void press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    child<QDialogButtonBox>(dialog, "buttons")->button(which)->click();
}

// The file's bytes, or none when it is missing.
QByteArray file_contents(const QString& path)
{
    // A missing or unreadable file gives an empty array. Comparing the bytes before and after a
    // run therefore also covers the case where no settings file exists yet.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the settings back through a fresh SettingsManager placed at the fixture's home. The
// assertions then see what reached the disk, not the window's in-memory preferences.
SettingsDict settings_file(const WindowFixture& f)
{
    SettingsManager manager(SettingsPlaces{f.home.filePath(QStringLiteral("program")), f.home.path()});
    return manager.load();
}

} // namespace

// QTest::qExec runs every private slot in turn. initTestCase runs once, cleanup runs after each
// test function, and a name ending in _data supplies the rows of the test of the same name.
class TestAppearanceDialog : public QObject {
    Q_OBJECT

    QPalette original_palette_;

private Q_SLOTS:
    // Records the palette in effect at start-up, so cleanup can put it back after tests that apply
    // a theme.
    void initTestCase() { original_palette_ = QGuiApplication::palette(); }

    // Pressing OK in the window installs a palette and possibly a style sheet for the whole
    // application. Both are reset here so the next test does not inherit them.
    void cleanup()
    {
        QApplication::setPalette(original_palette_);
        qApp->setStyleSheet(QString());
    }

    // --- The dialog on its own

    void stored_values_are_shown_corrected()
    {
        // Every stored value here is off in some way: a mode with a leading space and a capital
        // letter, a text colour that cannot be parsed, an unknown alignment, a margin of 99, and
        // opacities of -4 and 300. The assertions check what the dialog makes of each.
        Preferences stored;
        stored.appearance_theme_mode = QStringLiteral(" Custom");
        stored.appearance_custom_bg = QStringLiteral("#ABCDEF");
        stored.appearance_custom_fg = QStringLiteral("not a colour");
        stored.word_index_adaptive_density = false;
        stored.word_index_color = QStringLiteral("Grey");
        stored.word_index_alignment = QStringLiteral("middle");
        stored.word_index_top_margin = 99;
        stored.word_index_backdrop_opacity_dark = -4;
        stored.word_index_text_opacity = 300;
        stored.word_index_halo_opacity_light = 17;
        ScriptedPrompts prompts;
        // The colour chooser is reached only through `prompts`, so a test scripts its answers with
        // answer_color before clicking a choose button.
        AppearanceDialog dialog(stored, prompts);

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Appearance"));
        QVERIFY(dialog.minimumWidth() >= 520);
        // " Custom" is matched as "custom" despite its space and capital, and chosen() below
        // reports it as "custom".
        QCOMPARE(child<QComboBox>(dialog, "color_mode_combo")->currentText(), QStringLiteral("Custom Colors"));
        QCOMPARE(child<QLabel>(dialog, "background_preview")->text(), QStringLiteral("#ABCDEF"));
        // The unparsable text colour falls back to #F1F3F4. Sample labels show colour names in
        // upper case, while chosen() returns the same colour in lower case.
        QCOMPARE(child<QLabel>(dialog, "text_preview")->text(), QStringLiteral("#F1F3F4"));
        QVERIFY(!child<QCheckBox>(dialog, "density_check")->isChecked());
        QCOMPARE(child<QComboBox>(dialog, "number_color_combo")->currentText(), QStringLiteral("Grey"));
        // "middle" matches no position, so the combo falls back to "Right of word", which chosen()
        // reports as "right".
        QCOMPARE(child<QComboBox>(dialog, "number_position_combo")->currentText(), QStringLiteral("Right of word"));
        // The margin 99 is held at 60. In the next check, -4 becomes 0 and 300 becomes 255, while
        // the untouched backdrop light and glow dark keep 70 and 230.
        QCOMPARE(child<QSpinBox>(dialog, "top_margin_spin")->value(), 60);
        // The stored opacities, not the colour's preset.
        QCOMPARE(opacities(dialog), (QList<int>{0, 70, 255, 230, 17}));

        // chosen() takes a base Preferences and fills in the dialog's fields. This is how the
        // window's other settings survive OK.
        const Preferences chosen = dialog.chosen(Preferences{});
        QCOMPARE(chosen.appearance_theme_mode, QStringLiteral("custom"));
        QCOMPARE(chosen.appearance_custom_bg, QStringLiteral("#abcdef"));
        QCOMPARE(chosen.appearance_custom_fg, QStringLiteral("#f1f3f4"));
        QCOMPARE(chosen.word_index_color, QStringLiteral("grey"));
        QCOMPARE(chosen.word_index_alignment, QStringLiteral("right"));
        QCOMPARE(chosen.word_index_top_margin, 60);
        QCOMPARE(chosen.word_index_halo_opacity_light, 17);
    }

    // Default preferences start in Follow OS, where the background and text rows stay hidden.
    void custom_colour_rows_show_only_for_custom_colours()
    {
        ScriptedPrompts prompts;
        AppearanceDialog dialog(Preferences{}, prompts);
        auto* mode = child<QComboBox>(dialog, "color_mode_combo");
        QCOMPARE(mode->currentText(), QStringLiteral("Follow OS"));
        QVERIFY(custom_rows_shown(dialog, false));

        choose(mode, QStringLiteral("custom"));
        QVERIFY(custom_rows_shown(dialog, true));
        // Queues the colour that the next chooser request returns.
        prompts.answer_color(QColor(QStringLiteral("#FFEEDD")));
        click(dialog, "background_choose_button");
        QCOMPARE(prompts.last().title, QStringLiteral("Choose Color"));
        // The prompts record each request. The chooser opens at the current working background,
        // #202124 with default preferences.
        QCOMPARE(prompts.last().text, QStringLiteral("#202124")); // starts at the working colour
        QCOMPARE(child<QLabel>(dialog, "background_preview")->text(), QStringLiteral("#FFEEDD"));

        // A cancelled chooser changes nothing.
        prompts.answer_color(std::nullopt);
        // The queued std::nullopt plays a cancelled chooser, so the text colour stays at its
        // default.
        click(dialog, "text_choose_button");
        QCOMPARE(dialog.text_color(), QStringLiteral("#f1f3f4"));

        // Back to Follow OS: hidden, and the picked colour is still kept.
        choose(mode, QStringLiteral("follow_os"));
        // Switching back hides the rows, but the picked background is not discarded: chosen()
        // still returns #ffeedd alongside follow_os.
        QVERIFY(custom_rows_shown(dialog, false));
        const Preferences chosen = dialog.chosen(Preferences{});
        QCOMPARE(chosen.appearance_theme_mode, QStringLiteral("follow_os"));
        QCOMPARE(chosen.appearance_custom_bg, QStringLiteral("#ffeedd"));
        QCOMPARE(prompts.verdict(), QString());
    }

    // Choosing a number colour overwrites all five opacities with that colour's preset. The text
    // opacity of 100 set just before becomes 245 for grey and 235 for black.
    void number_colour_puts_its_opacity_preset()
    {
        ScriptedPrompts prompts;
        AppearanceDialog dialog(Preferences{}, prompts);
        child<QSpinBox>(dialog, "text_opacity_spin")->setValue(100);
        choose(child<QComboBox>(dialog, "number_color_combo"), QStringLiteral("grey"));
        QCOMPARE(opacities(dialog), (QList<int>{74, 66, 245, 220, 240}));
        choose(child<QComboBox>(dialog, "number_color_combo"), QStringLiteral("black"));
        QCOMPARE(opacities(dialog), (QList<int>{88, 76, 235, 240, 240}));
    }

    // The stored overlay values are all non-default, so the reset has something to undo in each
    // control. The stored dark mode lets the test confirm that the theme section is left as it
    // was.
    void overlay_reset_restores_every_overlay_control()
    {
        Preferences stored;
        stored.word_index_adaptive_density = false;
        stored.word_index_alignment = QStringLiteral("left");
        stored.word_index_top_margin = 5;
        stored.word_index_text_opacity = 100;
        stored.word_index_halo_opacity_dark = 3;
        stored.appearance_theme_mode = QStringLiteral("dark");
        ScriptedPrompts prompts;
        AppearanceDialog dialog(stored, prompts);
        // With no stored number colour, the combo starts on the key "white".
        QCOMPARE(child<QComboBox>(dialog, "number_color_combo")->currentData().toString(), QStringLiteral("white"));

        // After the reset: density on, top margin 20, White numbers, "Right of word", and white's
        // opacity preset {78, 70, 255, 230, 245}. This replaces the stored text opacity of 100 and
        // glow dark of 3.
        click(dialog, "overlay_reset_button");
        QVERIFY(child<QCheckBox>(dialog, "density_check")->isChecked());
        QCOMPARE(child<QSpinBox>(dialog, "top_margin_spin")->value(), 20);
        QCOMPARE(child<QComboBox>(dialog, "number_color_combo")->currentText(), QStringLiteral("White"));
        QCOMPARE(child<QComboBox>(dialog, "number_position_combo")->currentText(), QStringLiteral("Right of word"));
        QCOMPARE(opacities(dialog), (QList<int>{78, 70, 255, 230, 245}));
        // The theme section is left alone.
        QCOMPARE(child<QComboBox>(dialog, "color_mode_combo")->currentData().toString(), QStringLiteral("dark"));
    }

    // The reverse of the overlay reset: the theme section returns to its defaults, and the
    // overlay's stored top margin of 7 must survive.
    void theme_reset_restores_mode_and_colours()
    {
        Preferences stored;
        stored.appearance_theme_mode = QStringLiteral("custom");
        stored.appearance_custom_bg = QStringLiteral("#ffffff");
        stored.appearance_custom_fg = QStringLiteral("#000000");
        stored.word_index_top_margin = 7;
        ScriptedPrompts prompts;
        AppearanceDialog dialog(stored, prompts);
        QVERIFY(custom_rows_shown(dialog, true));

        // The theme reset sets Follow OS, puts back the default colours #202124 and #F1F3F4, and
        // hides the custom rows again.
        click(dialog, "theme_reset_button");
        QCOMPARE(child<QComboBox>(dialog, "color_mode_combo")->currentText(), QStringLiteral("Follow OS"));
        QCOMPARE(child<QLabel>(dialog, "background_preview")->text(), QStringLiteral("#202124"));
        QCOMPARE(child<QLabel>(dialog, "text_preview")->text(), QStringLiteral("#F1F3F4"));
        QVERIFY(custom_rows_shown(dialog, false));
        QCOMPARE(child<QSpinBox>(dialog, "top_margin_spin")->value(), 7);
    }

    // The rows sit on both sides of the threshold: lightness 140 still gets white text, 141 gets
    // black. The row names give HSL lightness, the mean of the largest and smallest channel, so
    // pure yellow is (255 + 0) / 2 = 127 and gets white text.
    void colour_sample_text_is_dark_above_lightness_140_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("default text colour") << "#f1f3f4" << "#000000";
        QTest::newRow("lightness 128") << "#808080" << "#ffffff";
        QTest::newRow("lightness 140") << "#8c8c8c" << "#ffffff";
        QTest::newRow("lightness 141") << "#8d8d8d" << "#000000";
        QTest::newRow("default background") << "#202124" << "#ffffff";
        QTest::newRow("pure yellow, lightness 127") << "#ffff00" << "#ffffff";
    }
    // Custom mode is stored so the background row exists to be clicked. The picked colour then
    // drives both the sample's text and its style sheet.
    void colour_sample_text_is_dark_above_lightness_140()
    {
        QFETCH(QString, color);
        QFETCH(QString, text);
        Preferences stored;
        stored.appearance_theme_mode = QStringLiteral("custom");
        ScriptedPrompts prompts;
        AppearanceDialog dialog(stored, prompts);
        prompts.answer_color(QColor(color));
        click(dialog, "background_choose_button");
        auto* preview = child<QLabel>(dialog, "background_preview");
        // The sample label shows the name in upper case, for example #8C8C8C.
        QCOMPARE(preview->text(), color.toUpper());
        QCOMPARE(preview->width(), 78);
        // The style sheet carries the lowercase name. Its text colour is #000000 only when the
        // lightness is above 140.
        QCOMPARE(preview->styleSheet(),
                 QStringLiteral("background-color: %1; color: %2; border: 1px solid #888; padding: 2px;")
                     .arg(color, text));
    }

    // Each row names a control, its hint button and the text that both of them carry as a tooltip.
    // The hint button follows its control in tab order.
    void every_row_shows_its_hint_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("hint");
        QTest::newRow("colour mode")
            << "color_mode_combo" << "color_mode_info"
            << "Follow OS adapts automatically to your system Light or Dark mode.\n"
               "Force modes lock the editor regardless of system settings.\n"
               "Custom Colors lets you pick exact background and text colors.";
        QTest::newRow("background") << "background_choose_button" << "background_info"
                                    << "The writing area color behind your text. Only applies in Custom Colors mode.";
        QTest::newRow("text") << "text_choose_button" << "text_info"
                              << "The color of the text you type. Only applies in Custom Colors mode.";
        QTest::newRow("density") << "density_check" << "density_info"
                                 << "When many words are on screen at once, numbers scale down slightly to avoid "
                                    "crowding.\nTurn off to keep numbers at a fixed size at all times.";
        QTest::newRow("number colour")
            << "number_color_combo" << "number_color_info"
            << "Color of the word number labels. Pick one that stands out against your current theme.";
        QTest::newRow("number position") << "number_position_combo" << "number_position_info"
                                         << "Where each number appears relative to its word.";
        QTest::newRow("top strip")
            << "top_margin_spin" << "top_margin_info"
            << "Leaves this many pixels at the top of the editor uncovered, so the first line stays clean.";
        QTest::newRow("backdrop dark") << "backdrop_dark_spin" << "backdrop_dark_info"
                                       << "A faint semi-transparent wash over the writing area that makes numbers "
                                          "easier to read (dark theme).";
        QTest::newRow("backdrop light") << "backdrop_light_spin" << "backdrop_light_info"
                                        << "Same backdrop wash, for light theme.";
        QTest::newRow("number text") << "text_opacity_spin" << "text_opacity_info"
                                     << "How opaque the word numbers themselves are.";
        QTest::newRow("glow dark") << "halo_dark_spin" << "halo_dark_info"
                                   << "A soft contrasting aura around each number so it stays legible against any "
                                      "text beneath it (dark theme).";
        QTest::newRow("glow light") << "halo_light_spin" << "halo_light_info" << "Same glow, for light theme.";
    }
    // Custom mode makes the background and text rows visible. Hidden widgets cannot take focus,
    // and the Tab step below would fail for those two rows.
    void every_row_shows_its_hint()
    {
        QFETCH(QString, control);
        QFETCH(QString, info);
        QFETCH(QString, hint);
        Preferences stored;
        stored.appearance_theme_mode = QStringLiteral("custom");
        ScriptedPrompts prompts;
        AppearanceDialog dialog(stored, prompts);
        // Tooltips and keyboard focus both need a real, exposed window, unlike the other dialog
        // tests.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(child<QWidget>(dialog, qPrintable(control))->toolTip(), hint);
        auto* button = child<QPushButton>(dialog, qPrintable(info));
        QCOMPARE(button->text(), QStringLiteral("\u24d8"));
        // Each hint button is exactly 22 by 22 pixels.
        QCOMPARE(button->size(), QSize(22, 22));
        QCOMPARE(button->toolTip(), hint);
        // A click shows the hint at once.
        button->click();
        // The tooltip appears through the event loop, so QTRY_COMPARE polls until it does or the
        // timeout passes.
        QTRY_COMPARE(QToolTip::text(), hint);
        QToolTip::hideText();
        // Waits until the tooltip is really gone, so the keyboard half cannot pass on the text
        // left over from the click.
        QTRY_VERIFY(QToolTip::text().isEmpty());

        // So does the keyboard: Tab from the row's control reaches the button, Space shows it.
        QWidget* row_control = child<QWidget>(dialog, qPrintable(control));
        // Focus changes apply only in the active window, hence the activation and the wait before
        // setFocus.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        row_control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(row_control->hasFocus());
        // Tab is sent to whatever widget holds focus. It must land on this row's hint button, so
        // the tab order must run from each control straight to its button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // On failure the message names the widget that took focus instead of the button.
        QTRY_VERIFY2(button->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_COMPARE(QToolTip::text(), hint);
        QToolTip::hideText();
    }

    // Return pressed on the colour-mode combo must accept the whole dialog, not only close the
    // combo's list.
    void return_on_the_colour_mode_means_ok()
    {
        ScriptedPrompts prompts;
        AppearanceDialog dialog(Preferences{}, prompts);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* mode = child<QComboBox>(dialog, "color_mode_combo");
        // The colour-mode combo must hold the initial focus when the dialog opens.
        QTRY_VERIFY(mode->hasFocus());
        // Down moves the selection from follow_os to dark, which fixes the order of these two
        // entries.
        QTest::keyClick(mode, Qt::Key_Down);
        QCOMPARE(mode->currentData().toString(), QStringLiteral("dark"));
        QTest::keyClick(mode, Qt::Key_Return);
        // result() holds the dialog's exit code, so Accepted shows that Return acted as OK.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // --- In the window

    void settings_menu_opens_the_dialog_with_the_dialog_style_sheet()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        // The Settings menu is found by its text, mnemonic ampersand included, among the menu
        // bar's top-level actions.
        QMenu* settings = nullptr;
        for (QAction* a : w.menuBar()->actions()) {
            if (a->text() == QLatin1String("&Settings"))
                settings = a->menu();
        }
        QVERIFY(settings && settings->actions().contains(w.appearance_act));
        QCOMPARE(w.appearance_act->text(), QStringLiteral("Appearance..."));
        QCOMPARE(w.appearance_act->objectName(), QStringLiteral("appearance_act"));

        QString style;
        QWidget* parent = nullptr;
        // The style sheet and parent are read while the dialog is still open. Cancel then closes
        // it, so the window is left unchanged.
        run_dialog(w, [&](AppearanceDialog& dialog) {
            style = dialog.styleSheet();
            parent = dialog.parentWidget();
            press(dialog, QDialogButtonBox::Cancel);
        });
        // The dialog's style sheet must equal the theme's dialog sheet at the moment it opened,
        // and the dialog is parented to the window.
        QCOMPARE(style, NotepadProbe(w).theme()._make_dialog_stylesheet());
        QCOMPARE(parent, &w);
    }

    void cancel_after_picking_a_colour_changes_nothing()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        NotepadProbe probe(w);
        // Takes three snapshots before the dialog runs: the window's preferences, the settings
        // file's bytes and the application's Base colour. All three must match after Cancel.
        const Preferences before = probe._preference_values();
        const QByteArray file_before = file_contents(f.settings_path());
        const QString base_before = QGuiApplication::palette().color(QPalette::Base).name();

        // The window's dialog asks the fixture's prompts, so the colour is queued there rather
        // than on a local ScriptedPrompts.
        f.prompts->answer_color(QColor(QStringLiteral("#ff0000")));
        run_dialog(w, [](AppearanceDialog& dialog) {
            choose(child<QComboBox>(dialog, "color_mode_combo"), QStringLiteral("custom"));
            click(dialog, "background_choose_button");
            // background_color() reports the picked colour in lower case.
            QCOMPARE(dialog.background_color(), QStringLiteral("#ff0000"));
            choose(child<QComboBox>(dialog, "number_color_combo"), QStringLiteral("blue"));
            press(dialog, QDialogButtonBox::Cancel);
        });

        // After Cancel, neither the in-memory preferences, nor the installed palette, nor the
        // bytes on disk may differ, even though a colour and a number colour were picked.
        QVERIFY(probe._preference_values() == before);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Base).name(), base_before);
        QCOMPARE(file_contents(f.settings_path()), file_before);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void ok_applies_and_saves_everything_and_keeps_the_editor_font()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        NotepadProbe probe(w);
        // The font size and word-index switch are set through the window before the dialog opens.
        // The dialog does not show either, so OK must carry both through unchanged.
        probe.change_preferences([](Preferences& p) {
            p.font_size = 23;
            p.word_index_enabled = true;
        });
        const QFont font_before = w.editor->font();
        QCOMPARE(font_before.pointSize(), 23);

        f.prompts->answer_color(QColor(QStringLiteral("#334455")));
        // The background is picked in custom mode, then the mode goes to dark. The custom colour
        // must still be saved as #334455, although dark is applied.
        run_dialog(w, [](AppearanceDialog& dialog) {
            choose(child<QComboBox>(dialog, "color_mode_combo"), QStringLiteral("custom"));
            click(dialog, "background_choose_button");
            choose(child<QComboBox>(dialog, "color_mode_combo"), QStringLiteral("dark"));
            child<QCheckBox>(dialog, "density_check")->setChecked(false);
            // Choosing yellow loads its opacity preset. The text opacity is set only afterwards,
            // so it stays 100; in the reverse order the preset would overwrite it.
            choose(child<QComboBox>(dialog, "number_color_combo"), QStringLiteral("yellow"));
            choose(child<QComboBox>(dialog, "number_position_combo"), QStringLiteral("left"));
            child<QSpinBox>(dialog, "top_margin_spin")->setValue(33);
            child<QSpinBox>(dialog, "text_opacity_spin")->setValue(100);
            press(dialog, QDialogButtonBox::Ok);
        });

        // Applied: the dark theme, the editor's font as before, the overlay's new look.
        QCOMPARE(QGuiApplication::palette().color(QPalette::Base).name(), QStringLiteral("#1e1f22"));
        // Dark mode is active after OK, matching the dark Base colour #1e1f22 checked just above.
        QVERIFY(probe.theme()._is_dark_mode_active());
        QCOMPARE(w.editor->font(), font_before);
        WordIndexOverlay* overlay = w.editor->wordIndexOverlay();
        QCOMPARE(overlay->textColorName(), QStringLiteral("yellow"));
        QCOMPARE(overlay->labelAlignmentName(), QStringLiteral("left"));
        QVERIFY(!overlay->adaptiveDensity());
        // The number colour's alpha equals the text opacity of 100 set in the dialog.
        QCOMPARE(overlay->_text_color().alpha(), 100);
        QCOMPARE(w.editor->wordIndexTopMargin(), 33);
        // The word index remains visible, as enabled before the dialog opened.
        QVERIFY(w.editor->isWordIndexVisible());

        // Saved.
        const SettingsDict saved = settings_file(f);
        // Each lookup uses a default that differs from the expected value, so a missing key fails
        // instead of passing by accident.
        QCOMPARE(saved.value("appearance_theme_mode", ""), "dark");
        QCOMPARE(saved.value("appearance_custom_bg", ""), "#334455");
        QCOMPARE(saved.value("word_index_adaptive_density", true), false);
        QCOMPARE(saved.value("word_index_color", ""), "yellow");
        QCOMPARE(saved.value("word_index_alignment", ""), "left");
        QCOMPARE(saved.value("word_index_top_margin", 0), 33);
        QCOMPARE(saved.value("word_index_text_opacity", 0), 100);
        // 72 comes from yellow's preset. The dialog never touched this spin box, so the preset
        // loaded by the colour choice is what gets saved.
        QCOMPARE(saved.value("word_index_backdrop_opacity_dark", 0), 72); // yellow's preset
        // The font size set before the dialog is also written to disk, not only kept in memory.
        QCOMPARE(saved.value("font_size", 0), 23);
        QCOMPARE(f.prompts->verdict(), QString());
    }
};

// The application type must be KavrelApplication, and store_os_palette runs once before qExec,
// before any test builds a window.
int main(int argc, char** argv)
{
    KavrelApplication application(argc, argv);
    application.store_os_palette();
    TestAppearanceDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_appearance_dialog.moc"
