// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard switching through a fake backend and the test clock: double-Ctrl taps and the
// chords that are not taps, force and dynamic modes, the two layout shortcuts, failures, the
// file-dialog guard, the start-up label, the Language Switch dialog on its own and as the
// window runs it.
#include "app/notepad.h"
#include "keyboard/keyboard_switcher.h"
#include "keyboard/language_switch_dialog.h"
#include "platform/monotonic_clock.h"
#include "settings/preferences.h"
#include "settings/settings_manager.h"
#include "support/fake_keyboard_backend.h"
#include "support/modal_dialog.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QtTest>

#include <functional>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// The area on a bare main window, with the fake's layouts applied as at start-up.
struct Rig {
    // Default arguments turn both the forced Tamil/English pair and the double-Ctrl switch on.
    // Tests pass false for `force` to reach dynamic mode, or false for `quick` to turn the switch
    // off.
    explicit Rig(InstalledLayouts layouts, const QString& active, bool force = true, bool quick = true)
        : backend(std::make_shared<FakeKeyboardBackend>())
    {
        // The fake's list and active layout are filled in before the switcher is built, so
        // whatever the switcher reads while it is constructed already sees them.
        backend->layouts = std::move(layouts);
        backend->active = active;
        // The switcher gets the bare window to watch and that window's status bar. Only after this
        // do the preferences below decide which of the two modes it runs in.
        switcher = std::make_unique<KeyboardSwitcher>(backend, &window, window.statusBar());
        Preferences p;
        p.force_anjal_english = force;
        p.quick_switch_enabled = quick;
        switcher->apply_preferences(p);
    }

    // One step of a key script: "[seconds later] tap|ctrl+s|ctrl+c|shift-in-ctrl|ctrl+period".
    void step(const QString& text)
    {
        // The first word is read as a delay in seconds only when the step has two words. For
        // example, "0.6 tap" advances the clock 0.6 s and then taps, while "tap" advances the
        // default 0.1 s.
        QStringList parts = text.split(QLatin1Char(' '));
        // takeFirst removes the delay, so parts.first() below is always the action word. A
        // non-numeric first word converts to 0 and advances nothing.
        clock.advance(parts.size() > 1 ? parts.takeFirst().toDouble() : 0.1);
        const QString action = parts.first();
        if (action == QLatin1String("tap")) {
            // A Control press and release with no other key: the tap that the switcher counts.
            QTest::keyClick(&window, Qt::Key_Control);
        } else if (action == QLatin1String("ctrl+s")) {
            // QTest adds its own Control press and release around S, so the sequence is a chord,
            // not a tap.
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        } else if (action == QLatin1String("ctrl+c")) {
            QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        } else if (action == QLatin1String("shift-in-ctrl")) {
            // One Control press and release around Shift (QTest would add its own Control).
            send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
            // Shift's press carries ControlModifier, and its release carries both modifiers, as a
            // real keyboard would report them. The table below expects this sequence after a tap
            // to complete a double tap, so Shift inside Control does not count as a chord.
            send(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
            send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
            send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
        } else if (action == QLatin1String("ctrl+period")) {
            QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier);
        } else {
            // An unknown action word aborts the whole run, so a mistyped script cannot pass by
            // doing nothing.
            qFatal("unknown step %s", qPrintable(action));
        }
    }
    void run(const QStringList& steps)
    {
        for (const QString& s : steps)
            step(s);
    }

    // Reads the status-bar label straight from the switcher's public member. This is the text the
    // user would see.
    QString label() const { return switcher->layout_label->text(); }
    // Builds a bare key event with no text and delivers it synchronously to the window. The
    // switcher has handled it before this returns.
    void send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(&window, &event);
    }

    // The members are constructed in the order declared, so the clock exists before the switcher
    // and outlives it.
    ManualClock clock;
    std::shared_ptr<FakeKeyboardBackend> backend;
    QMainWindow window;
    // Declared last, so it is destroyed first, while the window and backend it was given still
    // exist.
    std::unique_ptr<KeyboardSwitcher> switcher;
};

// findChild searches all descendants by object name. A missing child aborts the run, so callers
// never get a null pointer back.
template <typename T> T* child(const QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Prompts whose file dialogs run `during` while "open", then answer as cancelled.
class DialogPrompts final : public Prompts {
public:
    // Runs inside both file dialogs, because the save dialog forwards to the open dialog. A test
    // can act while the window believes a dialog is open.
    std::function<void()> during;
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    void critical(QWidget*, const QString&, const QString&) override {}
    StandardButton question(QWidget*, const QString&, const QString&, StandardButtons, StandardButton,
                            PromptIcon) override
    {
        // Every question is answered Cancel, and every choice below returns -1 or nothing, so no
        // prompt can lead the window further.
        return StandardButton::Cancel;
    }
    int choose(QWidget*, PromptIcon, const QString&, const QString&, const QList<Choice>&, int) override { return -1; }
    ItemsChoice choose_items(QWidget*, PromptIcon, const QString&, const QString&, const QStringList&,
                             const QList<Choice>&, int) override
    {
        return {-1, {}};
    }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override
    {
        // An empty hook is skipped, so these prompts also serve a window whose dialogs never need
        // to act.
        if (during)
            during();
        return {};
    }
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override
    {
        // The save dialog shares the open dialog's hook and its empty answer, so Save As runs the
        // same script.
        return open_file_name(parent, caption, dir, filter);
    }
    std::optional<QString> text(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QFont> font(QWidget*, const QFont&, const QString&) override { return {}; }
    std::optional<QColor> color(QWidget*, const QColor&, const QString&) override { return {}; }
};

// A window in `home` on the fake backend, with `prompts`.
std::unique_ptr<Notepad> window_on(const QTemporaryDir& home, std::shared_ptr<FakeKeyboardBackend> backend,
                                   std::shared_ptr<Prompts> prompts = std::make_shared<ScriptedPrompts>())
{
    // home_environment points settings at the temporary home. The keyboard backend is then
    // replaced, so the window talks only to the fake or inert backend passed here.
    NotepadEnvironment env = home_environment(home.path(), std::move(prompts), std::make_shared<RecordingDesktop>());
    env.keyboard = std::move(backend);
    // The window is built with std::nullopt and false and the environment above. Tests that need
    // another backend, such as the inert one, build their own environment the same way.
    return std::make_unique<Notepad>(std::nullopt, false, env);
}

// Runs the window's Language Switch command; `answer` gets the open dialog and presses a button.
void run_dialog(Notepad& w, const std::function<void(LanguageSwitchDialog&)>& answer)
{
    // answer_modal triggers the action and hands the open dialog to `answer`. A false result means
    // no dialog appeared, which aborts the run.
    if (!answer_modal(w.keyboards_act, answer))
        qFatal("the Language Switch command opened no dialog");
}

void press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    // Clicks the chosen standard button in the dialog's button box named "buttons".
    child<QDialogButtonBox>(dialog, "buttons")->button(which)->click();
}

} // namespace

// Each slot that ends in _data fills the rows for the slot of the same name without it. QtTest
// runs the plain slot once per row.
class TestKeyboardSwitcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- Taps and chords

    void counts_double_taps_data()
    {
        // The columns are the key script, the number of activations the fake records, and whether
        // a first tap is left waiting afterwards.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("switches");
        QTest::addColumn<bool>("armed_after");
        // 0.4 s falls inside the 500 ms timer window, so the pair switches. At 0.6 s the second
        // tap lands after the window and arms again instead.
        QTest::newRow("two taps 0.4 s apart") << QStringList{"tap", "0.4 tap"} << 1 << false;
        QTest::newRow("two taps 0.6 s apart") << QStringList{"tap", "0.6 tap"} << 0 << true;
        // The 0.6 s gap leaves the second tap armed on its own, so the third tap, 0.3 s later,
        // pairs with it: one switch, nothing armed.
        QTest::newRow("0.6 s, then 0.3 s: the second tap armed anew")
            << QStringList{"tap", "0.6 tap", "0.3 tap"} << 1 << false;
        // Taps pair up in order. Taps 1 and 2 switch and tap 3 is left armed. With four taps, 3
        // and 4 switch back as well, giving two switches.
        QTest::newRow("three quick taps") << QStringList{"tap", "tap", "tap"} << 1 << true;
        QTest::newRow("four quick taps") << QStringList{"tap", "tap", "tap", "tap"} << 2 << false;
        // The chord does not arm anything, so the later tap is the first of a new pair.
        QTest::newRow("Ctrl+S, then a tap") << QStringList{"ctrl+s", "tap"} << 0 << true;
        // The Ctrl+C chord cancels the armed tap, so the second tap only arms again.
        QTest::newRow("tap, Ctrl+C, tap") << QStringList{"tap", "ctrl+c", "tap"} << 0 << true;
        QTest::newRow("Shift pressed while Control is held") << QStringList{"tap", "shift-in-ctrl"} << 1 << false;
    }
    void counts_double_taps()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, switches);
        QFETCH(bool, armed_after);
        // Force mode with the US/Tamil pair, so every switch flips between exactly these two
        // layouts.
        Rig rig({US_ENGLISH, TAMIL}, US_ENGLISH.id);
        rig.run(steps);
        QCOMPARE(rig.backend->activations.size(), switches);
        QCOMPARE(rig.switcher->tap_armed(), armed_after);
        // The timer runs exactly while a tap is armed, so the two checks must agree for every row.
        QCOMPARE(rig.switcher->ctrl_press_timer().isActive(), armed_after);
        // With the pair starting on US, an odd number of switches ends on Tamil and an even one on
        // US. For example, four taps give 2 switches and "Keyboard: US".
        QCOMPARE(rig.label(), switches % 2 ? QStringLiteral("Keyboard: Tamil") : QStringLiteral("Keyboard: US"));
    }

    void the_armed_tap_expires_with_its_timer()
    {
        Rig rig({US_ENGLISH, TAMIL}, US_ENGLISH.id);
        rig.step("tap");
        // The window is one 500 ms single-shot interval that starts at the first tap.
        QCOMPARE(rig.switcher->ctrl_press_timer().interval(), 500);
        QVERIFY(rig.switcher->ctrl_press_timer().isSingleShot());
        QVERIFY(rig.switcher->tap_armed());
        // Called directly so the test does not spin the event loop for half a second waiting for
        // the timer.
        rig.switcher->_reset_ctrl_press(); // what the timer runs when it expires
        QVERIFY(!rig.switcher->tap_armed());
        // Ten milliseconds would be well inside the window, so the absence of a switch shows that
        // the reset disarmed the tap, not that time ran out.
        rig.step("0.01 tap"); // arms, does not switch
        QVERIFY(rig.backend->activations.isEmpty());
    }

    void taps_do_nothing_with_the_switch_off_or_without_switching()
    {
        // Force stays on but the switch is off. Taps then neither switch nor leave anything armed.
        Rig off({US_ENGLISH, TAMIL}, US_ENGLISH.id, true, false);
        off.run({"tap", "tap"});
        QVERIFY(off.backend->activations.isEmpty());
        QVERIFY(!off.switcher->tap_armed());

        // A platform that does not switch: no taps, no shortcuts, only the label.
        ManualClock clock;
        auto backend = std::make_shared<FakeKeyboardBackend>();
        // A backend with switching false stands for a platform that cannot change layouts.
        backend->switching = false;
        backend->layouts = {US_ENGLISH, TAMIL};
        backend->active = TAMIL.id;
        QMainWindow window;
        KeyboardSwitcher inert(backend, &window, window.statusBar());
        // Default preferences make no difference here: with switching off, neither taps nor
        // shortcuts reach the backend.
        inert.apply_preferences(Preferences{});
        QTest::keyClick(&window, Qt::Key_Control);
        clock.advance(0.1);
        QTest::keyClick(&window, Qt::Key_Control);
        // Even a direct call for the second layout records no activation.
        inert._toggle_keyboard_layout(1);
        QVERIFY(backend->activations.isEmpty());
        // No shortcut objects are created at all on such a platform.
        QVERIFY(window.findChildren<QShortcut*>().isEmpty());
        // Tamil is active in the backend, yet the label shows the generic text, because the active
        // layout is not read when nothing can switch.
        QCOMPARE(inert.layout_label->text(), QStringLiteral("Keyboard: System Default"));
    }

    void the_layout_shortcuts_switch_and_count_as_chords()
    {
        Rig rig({US_ENGLISH, TAMIL}, US_ENGLISH.id);
        const QList<QShortcut*> shortcuts = rig.window.findChildren<QShortcut*>();
        // Exactly two shortcuts: Ctrl+Period for the second entry and Ctrl+Comma for the first, as
        // the presses below show.
        QCOMPARE(shortcuts.size(), 2);
        for (QShortcut* s : shortcuts)
            QCOMPARE(s->context(), Qt::ApplicationShortcut);
        rig.window.show();
        rig.window.activateWindow();
        // Qt matches shortcuts only while a window of the application is active. Without this, the
        // key clicks below would reach the window as plain key events.
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));

        // Ctrl+Period switches to Tamil and also cancels the armed first tap, so the last tap only
        // arms. The fake therefore records one activation.
        rig.run({"tap", "ctrl+period", "tap"});
        QCOMPARE(rig.backend->activations, QStringList{TAMIL.id});
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: Tamil"));
        QCOMPARE(rig.switcher->current_layout(), 1);
        // Ctrl+Comma picks the first entry, US, so the index returns to 0.
        QTest::keyClick(&rig.window, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(rig.backend->activations, QStringList({TAMIL.id, US_ENGLISH.id}));
        QCOMPARE(rig.switcher->current_layout(), 0);
    }

    // --- Force and dynamic modes

    void force_mode_without_tamil_changes_only_the_label()
    {
        // Force mode with no Tamil installed. Asking for the second entry moves the label and
        // index to Tamil but activates nothing, since there is no Tamil layout to activate.
        Rig rig({US_ENGLISH, FRENCH}, US_ENGLISH.id);
        rig.switcher->_toggle_keyboard_layout(1);
        QVERIFY(rig.backend->activations.isEmpty());
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: Tamil"));
        QCOMPARE(rig.switcher->current_layout(), 1);
        // The double tap goes back to the English choice.
        rig.run({"tap", "tap"});
        QCOMPARE(rig.backend->activations, QStringList{US_ENGLISH.id});
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: US"));
    }

    void dynamic_mode_cycles_the_first_two_layouts()
    {
        // A, B, C installed with C active: A first, then B.
        Rig rig({US_ENGLISH, FRENCH, TAMIL}, TAMIL.id, false);
        rig.run({"tap", "tap"});
        QCOMPARE(rig.backend->activations, QStringList{US_ENGLISH.id});
        QCOMPARE(rig.switcher->current_layout(), 0);
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: US"));
        // The one-second wait starts a fresh pair. From index 0 it moves to index 1, French.
        rig.run({"1 tap", "tap"});
        QCOMPARE(rig.backend->activations, QStringList({US_ENGLISH.id, FRENCH.id}));
        QCOMPARE(rig.switcher->current_layout(), 1);
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: French"));

        // The shortcuts pick the first and second entries.
        rig.switcher->_toggle_keyboard_layout(0);
        QCOMPARE(rig.backend->activations.last(), US_ENGLISH.id);
    }

    void one_layout_keeps_the_shortcuts_only()
    {
        Rig rig({US_ENGLISH}, US_ENGLISH.id);
        // With one layout the quick switch is off, even though the Rig asked for it.
        QVERIFY(!rig.switcher->quick_switch_enabled());
        rig.run({"tap", "tap"});
        QVERIFY(rig.backend->activations.isEmpty());
        // The shortcut to the first entry still activates it, although it is already active.
        rig.switcher->_toggle_keyboard_layout(0);
        QCOMPARE(rig.backend->activations, QStringList{US_ENGLISH.id});

        Rig dynamic({US_ENGLISH}, US_ENGLISH.id, false);
        // In dynamic mode with a single layout, the quick switch has no second layout to move to.
        dynamic.switcher->_quick_switch();
        QVERIFY(dynamic.backend->activations.isEmpty());
        // Index 1 is past the end of a one-entry list, so the call records nothing.
        dynamic.switcher->_toggle_keyboard_layout(1); // no second entry: nothing happens
        dynamic.switcher->_toggle_keyboard_layout(0);
        QCOMPARE(dynamic.backend->activations, QStringList{US_ENGLISH.id});
    }

    void a_failed_switch_shows_the_error_label_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("by_taps");
        // Each mode is paired with each way of asking for Tamil, giving four rows that must all
        // end the same way.
        QTest::newRow("force mode, shortcut") << true << false;
        QTest::newRow("force mode, double tap") << true << true;
        QTest::newRow("dynamic mode, shortcut") << false << false;
        QTest::newRow("dynamic mode, double tap") << false << true;
    }
    void a_failed_switch_shows_the_error_label()
    {
        QFETCH(bool, force);
        QFETCH(bool, by_taps);
        Rig rig({US_ENGLISH, TAMIL}, US_ENGLISH.id, force);
        // The fake fails any activation of an id in `broken`, so switching to Tamil fails.
        rig.backend->broken.insert(TAMIL.id);
        if (by_taps)
            rig.run({"tap", "tap"});
        else
            rig.switcher->_toggle_keyboard_layout(1);
        // After the failure the label shows the error and the index still moves to the target,
        // while the backend stays on US.
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: Error"));
        QCOMPARE(rig.switcher->current_layout(), 1);
        QCOMPARE(rig.backend->active, US_ENGLISH.id);
    }

    // --- Start-up, preferences, the file-dialog guard

    void start_up_reads_the_pair_and_the_active_layout_data()
    {
        QTest::addColumn<InstalledLayouts>("layouts");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("quick");
        // Tamil is active, so the label names it, and its index is 1, the Tamil side of the pair.
        QTest::newRow("Tamil active") << InstalledLayouts{US_ENGLISH, TAMIL} << TAMIL.id << "Keyboard: Tamil" << 1
                                      << true;
        // India's English is taken as the English side, though US is also installed, and being
        // active it sits at index 0.
        QTest::newRow("English (India) chosen over US")
            << InstalledLayouts{INDIA_ENGLISH, US_ENGLISH, TAMIL} << INDIA_ENGLISH.id << "Keyboard: India" << 0 << true;
        // French is active and belongs to neither side of the pair, so the label is generic and
        // the index is 0.
        QTest::newRow("neither of the pair") << InstalledLayouts{US_ENGLISH, TAMIL, FRENCH} << FRENCH.id
                                             << "Keyboard: System Default" << 0 << true;
        // A lone Tamil layout still counts as index 1, but with one layout the quick switch is
        // stored as off.
        QTest::newRow("one layout") << InstalledLayouts{TAMIL} << TAMIL.id << "Keyboard: Tamil" << 1 << false;
    }
    void start_up_reads_the_pair_and_the_active_layout()
    {
        QFETCH(InstalledLayouts, layouts);
        QFETCH(QString, active);
        QFETCH(QString, label);
        QFETCH(int, index);
        QFETCH(bool, quick);
        QTemporaryDir home;
        auto backend = std::make_shared<FakeKeyboardBackend>();
        backend->layouts = layouts;
        backend->active = active;
        // A full window, so the label is checked where the real program places it.
        auto w = window_on(home, backend);
        QCOMPARE(w->layout_label->text(), label);
        // The label must be one of the status bar's own QLabel children, not merely exist.
        QCOMPARE(w->status->findChildren<QLabel*>().contains(w->layout_label), true);
        NotepadProbe probe(*w);
        QCOMPARE(probe.keyboard().current_layout(), index);
        // The switcher keeps the installed list exactly as the backend gave it, in the same order.
        QCOMPARE(probe.keyboard().installed_imes(), layouts);
        // The stored preference reflects the one-layout rule, not only the switch's running state.
        QCOMPARE(probe._preference_values().quick_switch_enabled, quick);
    }

    void the_options_come_from_the_settings_file_and_go_back()
    {
        QTemporaryDir home;
        // The settings file goes under "program" in the home, where the window looks for it. It is
        // written before the window exists so that start-up reads it.
        QDir(home.path()).mkpath(QStringLiteral("program"));
        QFile file(home.filePath(QStringLiteral("program/settings.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"quick_switch_enabled": false, "force_anjal_english": false})");
        file.close();
        auto backend = std::make_shared<FakeKeyboardBackend>();
        backend->layouts = {US_ENGLISH, TAMIL};
        auto w = window_on(home, backend);
        NotepadProbe probe(*w);
        QVERIFY(!probe.keyboard().quick_switch_enabled());
        // Both options read as off, overriding the Rig-style defaults used elsewhere.
        QVERIFY(!probe.keyboard().force_anjal_english());

        // A failed reading of the list leaves it empty and the switch off, keeping the pair.
        backend->list_fails = true;
        // Changing any preference makes the switcher read the list again, so the failure set just
        // above takes effect here.
        probe.change_preferences([](Preferences& p) { p.quick_switch_enabled = true; });
        QVERIFY(probe.keyboard().installed_imes().isEmpty());
        // The switch stays off although the change asked for it, because there are no layouts to
        // switch.
        QVERIFY(!probe.keyboard().quick_switch_enabled());
        QCOMPARE(probe.keyboard().choices().tamil.value_or(QString()), TAMIL.id);
    }

    void file_dialogs_suspend_switching()
    {
        QTemporaryDir home;
        ManualClock clock;
        auto backend = std::make_shared<FakeKeyboardBackend>();
        backend->layouts = {US_ENGLISH, TAMIL};
        backend->active = US_ENGLISH.id;
        auto prompts = std::make_shared<DialogPrompts>();
        auto w = window_on(home, backend, prompts);
        NotepadProbe probe(*w);
        KeyboardSwitcher& keyboard = probe.keyboard();
        bool guarded = false;
        // The hook runs while the window considers a file dialog open. It records the guard and
        // tries every way to switch: a double tap, a shortcut and the quick switch.
        prompts->during = [&] {
            guarded = keyboard.in_file_dialog();
            QTest::keyClick(w.get(), Qt::Key_Control);
            clock.advance(0.1);
            QTest::keyClick(w.get(), Qt::Key_Control);
            keyboard._toggle_keyboard_layout(1);
            keyboard._quick_switch();
            // The user picks Tamil through the system while the dialog is open.
            backend->active = TAMIL.id;
        };
        // The prompts answer with an empty name, so nothing is opened and only the hook's effects
        // remain.
        w->open_file();
        QVERIFY(guarded);
        QVERIFY(!keyboard.in_file_dialog());
        QVERIFY(backend->activations.isEmpty());
        // The label follows the layout picked in the system during the dialog, and the index
        // follows with it.
        QCOMPARE(w->layout_label->text(), QStringLiteral("Keyboard: Tamil"));
        QCOMPARE(keyboard.current_layout(), 1);

        // Save As too; the next double tap starts from the layout picked.
        guarded = false;
        // The hook runs again with the same attempts, and they must still record no activation.
        w->save_file_as();
        QVERIFY(guarded);
        // A full second separates these taps from those made inside the dialog, so the pair below
        // starts fresh.
        clock.advance(1);
        QTest::keyClick(w.get(), Qt::Key_Control);
        clock.advance(0.1);
        QTest::keyClick(w.get(), Qt::Key_Control);
        // Starting from Tamil, index 1, the double tap goes to US. This is the only activation in
        // the whole test.
        QCOMPARE(backend->activations, QStringList{US_ENGLISH.id});
    }

    // --- The Language Switch dialog

    void the_dialog_texts()
    {
        LayoutChoices pair;
        pair.tamil = TAMIL.id;
        pair.english = US_ENGLISH.id;
        pair.english_name = QStringLiteral("US");
        // Both options are passed as on, and "Ctrl" is the key name the texts mention.
        LanguageSwitchDialog dialog({US_ENGLISH, TAMIL}, pair, true, true, QStringLiteral("Ctrl"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Language Switch"));
        QVERIFY(dialog.isModal());
        // The fixed width, spacing and margins are checked exactly, so changing them in the dialog
        // needs a change here.
        QCOMPARE(dialog.minimumWidth(), 520);
        QCOMPARE(dialog.layout()->spacing(), 10);
        QCOMPARE(dialog.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
        const QString intro = child<QLabel>(dialog, "intro")->text();
        QVERIFY(intro.startsWith(QStringLiteral("<b>Switch between two keyboard languages instantly</b><br><br>")));
        QVERIFY(intro.contains(QStringLiteral("press the <b>Ctrl key twice in quick succession</b> to toggle")));
        QVERIFY(intro.endsWith(QStringLiteral("No need to open System Settings or click the menu bar.")));
        QCOMPARE(child<QCheckBox>(dialog, "quick_switch_check")->text(),
                 QStringLiteral("Enable double-Ctrl language switch"));
        QCOMPARE(child<QLabel>(dialog, "quick_switch_hint")->text(),
                 QStringLiteral("Tap Ctrl twice quickly to cycle between two keyboard layouts."));
        QCOMPARE(child<QCheckBox>(dialog, "force_check")->text(),
                 QStringLiteral("Always switch between Tamil and US (auto-detected Tamil \u2194 English pair)"));
        // With two layouts installed, the single-layout warning is not created at all, not merely
        // hidden.
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("single_layout_warning")) == nullptr);

        // The key name passed in is placed inside the hint, so a different name changes the
        // sentence.
        LanguageSwitchDialog mac({US_ENGLISH, TAMIL}, pair, true, true, QStringLiteral("\u2303 Control"));
        QCOMPARE(child<QLabel>(mac, "quick_switch_hint")->text(),
                 QStringLiteral("Tap \u2303 Control twice quickly to cycle between two keyboard layouts."));
    }

    void the_dialog_follows_the_layouts_data()
    {
        QTest::addColumn<InstalledLayouts>("layouts");
        // The table has seven columns: whether the switch box is enabled and checked, whether the
        // layout info is visible, the info's expected ending, whether the force box is enabled,
        // the force box's text, and the force value OK would store.
        QTest::addColumn<bool>("usable");       // the first check box
        QTest::addColumn<bool>("info_shown");
        QTest::addColumn<QString>("info_end");
        QTest::addColumn<bool>("force_usable");
        QTest::addColumn<QString>("force_text");
        QTest::addColumn<bool>("stored_force"); // what OK stores with both boxes as they start
        const QString with_pair =
            QStringLiteral("Always switch between Tamil and US (auto-detected Tamil \u2194 English pair)");
        // With one layout the switch box is disabled, the force box is disabled and says no Tamil
        // was found, and OK would store force as off.
        QTest::newRow("one layout") << InstalledLayouts{US_ENGLISH} << false << false << "" << false
                                    << "Always switch between auto-detected Tamil and English keyboards (no Tamil "
                                       "keyboard detected \u2014 option unavailable)"
                                    << false;
        QTest::newRow("two layouts, a pair") << InstalledLayouts{US_ENGLISH, TAMIL} << true << false << "" << true
                                             << with_pair << true;
        QTest::newRow("two layouts, no pair") << InstalledLayouts{US_ENGLISH, FRENCH} << true << false << "" << false
                                              << "Always switch between auto-detected Tamil and English keyboards "
                                                 "(no Tamil keyboard detected \u2014 option unavailable)"
                                              << false;
        // With more than two layouts the info names the first two and, when a pair is detected,
        // the pair as well.
        QTest::newRow("three layouts, a pair")
            << InstalledLayouts{FRENCH, US_ENGLISH, TAMIL} << true << true
            << "currently \u201cFrench\u201d and \u201cUS\u201d. To always switch between the detected Tamil and "
               "English keyboards (\u201cTamil\u201d and \u201cUS\u201d) instead, enable the option below."
            << true << with_pair << true;
        QTest::newRow("three layouts, no Tamil")
            << InstalledLayouts{FRENCH, US_ENGLISH, INDIA_ENGLISH} << true << true
            << "currently \u201cFrench\u201d and \u201cUS\u201d. No Tamil/English keyboard pair could be "
               "auto-detected on this system."
            << false
            << "Always switch between auto-detected Tamil and English keyboards (no Tamil keyboard detected "
               "\u2014 option unavailable)"
            << false;
        // Two Tamil layouts and no English: the force box names the missing English keyboard
        // instead.
        QTest::newRow("three layouts, no English")
            << InstalledLayouts{FRENCH, TAMIL, TAMIL_99} << true << true << "could be auto-detected on this system."
            << false
            << "Always switch between auto-detected Tamil and English keyboards (no English keyboard detected "
               "\u2014 option unavailable)"
            << false;
    }
    void the_dialog_follows_the_layouts()
    {
        QFETCH(InstalledLayouts, layouts);
        QFETCH(bool, usable);
        QFETCH(bool, info_shown);
        QFETCH(QString, info_end);
        QFETCH(bool, force_usable);
        QFETCH(QString, force_text);
        QFETCH(bool, stored_force);
        FakeKeyboardBackend backend;
        // The pair is detected from the list alone, with an empty third argument.
        const LayoutChoices choices = detect_layout_choices(backend, layouts, {});
        LanguageSwitchDialog dialog(layouts, choices, true, true, QStringLiteral("Ctrl"));
        auto* check = child<QCheckBox>(dialog, "quick_switch_check");
        QCOMPARE(check->isEnabled(), usable);
        // The switch box starts checked only when usable, although the switch option was passed as
        // on.
        QCOMPARE(check->isChecked(), usable);
        auto* warning = dialog.findChild<QLabel*>(QStringLiteral("single_layout_warning"));
        // The warning label exists exactly when the switch cannot be used.
        QCOMPARE(warning != nullptr, !usable);
        if (warning) {
            QCOMPARE(warning->text(), QStringLiteral("\u26a0  Only one keyboard layout is installed on this system. "
                                                     "Add a second layout in System Settings \u2192 Keyboard to "
                                                     "enable this feature."));
            QVERIFY(!warning->isHidden());
        }
        auto* info = child<QLabel>(dialog, "layouts_info");
        QCOMPARE(!info->isHidden(), info_shown);
        if (info_shown) {
            QVERIFY(info->text().startsWith(QStringLiteral("\u26a0\u202f You have more than two keyboard layouts "
                                                           "installed. The quick switch will toggle between the "
                                                           "first two in your system list \u2014 ")));
            QVERIFY2(info->text().endsWith(info_end), qPrintable(info->text()));
        }
        auto* force = child<QCheckBox>(dialog, "force_check");
        QCOMPARE(force->text(), force_text);
        // The force box and its hint are visible whenever the switch is usable, but the box is
        // enabled only when a pair was found.
        QCOMPARE(!force->isHidden(), usable);
        QCOMPARE(!child<QLabel>(dialog, "force_hint")->isHidden(), usable);
        QCOMPARE(force->isEnabled(), force_usable);
        QCOMPARE(dialog.quick_switch_enabled(), usable);
        // OK stores force as on only when the force box was enabled, although force was passed as
        // on.
        QCOMPARE(dialog.force_anjal_english(), stored_force);
    }

    void unchecking_the_switch_hides_the_force_option_at_once()
    {
        FakeKeyboardBackend backend;
        const InstalledLayouts layouts{FRENCH, US_ENGLISH, TAMIL};
        LanguageSwitchDialog dialog(layouts, detect_layout_choices(backend, layouts, {}), true, true,
                                    QStringLiteral("Ctrl"));
        // Unchecking is enough to change visibility at once, without showing the dialog or
        // pressing a button.
        child<QCheckBox>(dialog, "quick_switch_check")->setChecked(false);
        QVERIFY(child<QCheckBox>(dialog, "force_check")->isHidden());
        QVERIFY(child<QLabel>(dialog, "force_hint")->isHidden());
        QVERIFY(child<QLabel>(dialog, "layouts_info")->isHidden());
        QVERIFY(!dialog.quick_switch_enabled());
        QVERIFY(dialog.force_anjal_english()); // as the hidden box shows it
    }

    // A backend whose platform answered late (nothing known at start-up) tells the area when
    // the answer comes: the layouts, the pair, the quick switch the settings asked for and the
    // label follow it, as they would have at start-up.
    void a_late_answer_of_the_backend_is_applied()
    {
        // An empty list and no active id stand for a platform that has not answered yet.
        Rig rig({}, QString());
        // The switcher registers its listener with the backend while it is constructed, even
        // though nothing is known yet.
        QVERIFY(rig.backend->change_listener);
        QCOMPARE(rig.switcher->installed_imes(), InstalledLayouts{});
        QVERIFY(!rig.switcher->quick_switch_enabled());
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: System Default"));

        rig.backend->layouts = {US_ENGLISH, TAMIL};
        rig.backend->active = TAMIL.id;
        // Calling the listener stands in for the platform's late answer. The Rig's request for the
        // quick switch then takes effect, because two layouts are now known.
        rig.backend->change_listener();
        QCOMPARE(rig.switcher->installed_imes(), (InstalledLayouts{US_ENGLISH, TAMIL}));
        QCOMPARE(rig.switcher->choices().tamil, TAMIL.id);
        QVERIFY(rig.switcher->quick_switch_enabled());
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: Tamil"));
        QCOMPARE(rig.switcher->current_layout(), 1);
        // The active layout alone changing (chosen through the system) moves the label too.
        rig.backend->active = US_ENGLISH.id;
        rig.backend->change_listener();
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: US"));
        QCOMPARE(rig.switcher->current_layout(), 0);

        // Gone with the area: nothing is left to call.
        rig.switcher.reset();
        // Destroying the switcher clears its listener from the backend, so the backend is left
        // with nothing to call.
        QVERIFY(!rig.backend->change_listener);
    }

    // Layout names are the system's and may hold markup: the status bar and the dialog show
    // them as written, never as rich text (which would also fetch the image named here).
    void layout_names_are_shown_as_written()
    {
        const InstalledLayout tamil{TAMIL.id, QStringLiteral("<b>Tamil</b> <img src=\"/dev/zero\">")};
        const InstalledLayout french{FRENCH.id, QStringLiteral("<font size=7>French</font>")};
        const InstalledLayouts layouts{french, US_ENGLISH, tamil};
        Rig rig(layouts, TAMIL.id);
        // The label holds the raw name, markup included, after the fixed prefix.
        QCOMPARE(rig.label(), QStringLiteral("Keyboard: ") + tamil.name);
        // Plain text keeps Qt from reading the tags or loading the image.
        QCOMPARE(rig.switcher->layout_label->textFormat(), Qt::PlainText);

        FakeKeyboardBackend backend;
        LanguageSwitchDialog dialog(layouts, detect_layout_choices(backend, layouts, {}), true, true,
                                    QStringLiteral("Ctrl"));
        QStringList showing;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // Only labels whose text includes one of the full names with markup are collected, and
            // each must be plain text.
            if (label->text().contains(tamil.name) || label->text().contains(french.name)) {
                showing << label->objectName();
                QCOMPARE(label->textFormat(), Qt::PlainText);
            }
        }
        // In the dialog, only the three-layout info shows these names.
        QCOMPARE(showing, QStringList{QStringLiteral("layouts_info")});
    }

    // Where nothing switches, the dialog gives the backend's reason and no options; OK
    // changes nothing that is stored.
    void the_dialog_says_why_nothing_switches()
    {
        QTemporaryDir home;
        const QString reason = QStringLiteral("Kavrel cannot switch keyboard layouts in this test.");
        NotepadEnvironment env =
            home_environment(home.path(), std::make_shared<ScriptedPrompts>(), std::make_shared<RecordingDesktop>());
        // The inert backend carries the reason the dialog must show.
        env.keyboard = std::make_shared<InertKeyboardBackend>(reason);
        Notepad w(std::nullopt, false, env);
        NotepadProbe probe(w);
        // The force value is kept so the test can show later that OK left it as it was.
        const bool force = probe.keyboard().force_anjal_english();
        bool preferences_saved = false;
        // Any save of preferences would emit this signal, so the flag catches one.
        connect(&probe.keyboard(), &KeyboardSwitcher::preferences_changed, this, [&] { preferences_saved = true; });
        run_dialog(w, [&](LanguageSwitchDialog& dialog) {
            QCOMPARE(child<QLabel>(dialog, "unavailable_reason")->text(), reason);
            // No check boxes exist at all, and the button box holds a single button, OK.
            QVERIFY(!dialog.findChild<QCheckBox*>());
            QCOMPARE(child<QDialogButtonBox>(dialog, "buttons")->buttons().size(), 1);
            press(dialog, QDialogButtonBox::Ok);
        });
        QVERIFY(!preferences_saved);
        QCOMPARE(probe.keyboard().force_anjal_english(), force);
        QCOMPARE(probe.keyboard().layout_label->text(), QStringLiteral("Keyboard: System Default"));

        // A backend that gives no reason of its own gets the general one.
        QTemporaryDir other_home;
        auto silent = std::make_shared<FakeKeyboardBackend>();
        silent->switching = false;
        // The fake with switching off gives no reason of its own.
        auto other = window_on(other_home, silent);
        run_dialog(*other, [](LanguageSwitchDialog& dialog) {
            // The dialog falls back to the inert backend's general reason.
            QCOMPARE(child<QLabel>(dialog, "unavailable_reason")->text(), InertKeyboardBackend::DEFAULT_REASON);
            press(dialog, QDialogButtonBox::Ok);
        });
    }

    void the_window_runs_the_dialog_from_the_settings_menu()
    {
        QTemporaryDir home;
        ManualClock clock;
        auto backend = std::make_shared<FakeKeyboardBackend>();
        backend->layouts = {US_ENGLISH, TAMIL};
        auto w = window_on(home, backend);
        NotepadProbe probe(*w);
        QMenu* settings = nullptr;
        // The Settings menu is found by its visible text, ampersand included.
        for (QAction* a : w->menuBar()->actions()) {
            if (a->text() == QLatin1String("&Settings"))
                settings = a->menu();
        }
        QVERIFY(settings && settings->actions().contains(w->keyboards_act));
        QCOMPARE(w->keyboards_act->text(), QStringLiteral("Language Switch\u2026"));

        // Another window turned both options off a moment ago: the dialog shows the file.
        const QString settings_path = home.filePath(QStringLiteral("program/settings.json"));
        // A second manager on the same places stands for another window that writes the shared
        // file.
        SettingsManager manager(SettingsPlaces{home.filePath(QStringLiteral("program")), home.path()});
        SettingsDict stored = manager.load();
        stored["quick_switch_enabled"] = false;
        stored["force_anjal_english"] = false;
        // The window's own switcher still has both options on. The dialog below must show the
        // file's values instead.
        QVERIFY(manager.save(stored));
        run_dialog(*w, [](LanguageSwitchDialog& dialog) {
            QVERIFY(!child<QCheckBox>(dialog, "quick_switch_check")->isChecked());
            QVERIFY(!child<QCheckBox>(dialog, "force_check")->isChecked());
            press(dialog, QDialogButtonBox::Cancel);
        });
        // Cancel leaves the running switch on, whatever the file says.
        QVERIFY(probe.keyboard().quick_switch_enabled()); // Cancel changes nothing

        // OK with the switch off disarms a first tap and saves.
        QTest::keyClick(w.get(), Qt::Key_Control);
        // The tap is left armed before the dialog opens, so OK can be seen cancelling it.
        QVERIFY(probe.keyboard().tap_armed());
        run_dialog(*w, [](LanguageSwitchDialog& dialog) {
            // The switch box starts unchecked from the file, so OK stores the switch off and force
            // on.
            child<QCheckBox>(dialog, "force_check")->setChecked(true);
            press(dialog, QDialogButtonBox::Ok);
        });
        QVERIFY(!probe.keyboard().quick_switch_enabled());
        QVERIFY(probe.keyboard().force_anjal_english());
        QVERIFY(!probe.keyboard().tap_armed());
        // Turning the switch off also stops the pending timer, so no half-counted pair remains.
        QVERIFY(!probe.keyboard().ctrl_press_timer().isActive());
        const SettingsDict saved = manager.load();
        // The default of true for a missing key makes the check fail unless false was really
        // written.
        QCOMPARE(saved.value("quick_switch_enabled", true), false);
        QCOMPARE(saved.value("force_anjal_english", false), true);
    }
};

// QTEST_MAIN creates the QApplication that widgets and shortcuts need, then runs every private
// slot. The moc include provides Q_OBJECT's code for a class declared in a .cpp file.
QTEST_MAIN(TestKeyboardSwitcher)
#include "test_keyboard_switcher.moc"
