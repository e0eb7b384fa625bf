// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/keyboard_switcher.h"

#include "keyboard/builtin_keyboards.h"
#include "keyboard/language_switch_dialog.h"
#include "platform/host_os.h"
#include "platform/monotonic_clock.h"
#include "settings/preference_schema.h"
#include "settings/settings_json.h"
#include "settings/preferences.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>

namespace kavrel {
namespace {

bool is_tap_key(int key)
{
    // Taps and chords treat Control and Meta alike.
    return key == Qt::Key_Control || key == Qt::Key_Meta;
}

bool is_modifier_key(int key)
{
    return is_tap_key(key) || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_AltGr;
}

bool control_held(const QKeyEvent& event)
{
    // Either modifier counts, so a Meta chord cancels a tap just as a Control chord does.
    return event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
}

} // namespace

KeyboardSwitcher::KeyboardSwitcher(std::shared_ptr<KeyboardBackend> backend, QWidget* window, QStatusBar* status,
                                   QObject* parent)
    : QObject(parent), _backend(std::move(backend)), _window(window)
{
    layout_label = new QLabel(status);
    layout_label->setObjectName(QStringLiteral("layout_label"));
    // The layout's name is the system's (IBus, XKB): shown as written, never read as markup.
    layout_label->setTextFormat(Qt::PlainText);
    // Single-shot: each arming of a first tap expires at most once, through `_reset_ctrl_press`.
    _ctrl_press_timer.setSingleShot(true);
    connect(&_ctrl_press_timer, &QTimer::timeout, this, &KeyboardSwitcher::_reset_ctrl_press);
    // The filter sits on the whole application, so shortcuts and chords in any window cancel a
    // tap. Without an application instance, neither chords nor taps are seen.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    _install_layout_shortcuts();
    // The listener captures `this`. The destructor clears it because the shared backend can
    // outlive this object.
    _backend->set_change_listener([this] { _on_backend_changed(); });
}

// The shortcuts belong to the window; their connections end with this object.
KeyboardSwitcher::~KeyboardSwitcher()
{
    _backend->set_change_listener({});
}

void KeyboardSwitcher::set_command(QAction* keyboards)
{
    connect(keyboards, &QAction::triggered, this, &KeyboardSwitcher::_show_keyboards_dialog);
}

void KeyboardSwitcher::_install_layout_shortcuts()
{
    if (!_backend->supports_switching())
        return;
    // The numbers are the targets given to `_toggle_keyboard_layout`. The application context lets
    // the shortcuts fire from any window, not only `_window`.
    const std::pair<const char*, int> bindings[] = {{"Ctrl+,", 0}, {"Ctrl+.", 1}};
    for (const auto& [sequence, target] : bindings) {
        auto* shortcut = new QShortcut(QKeySequence(QLatin1String(sequence)), _window);
        shortcut->setContext(Qt::ApplicationShortcut);
        // `target` is copied into the lambda, so each shortcut keeps its own index.
        connect(shortcut, &QShortcut::activated, this, [this, target = target] { _toggle_keyboard_layout(target); });
        _layout_shortcuts.append(shortcut);
    }
}

// --- Preferences --------------------------------------------------------------------------

void KeyboardSwitcher::apply_preferences(const Preferences& p)
{
    std::optional<InstalledLayouts> layouts;
    try {
        // A throwing backend leaves `layouts` empty-handed, which reads as an empty list below.
        layouts = _backend->get_installed_ime_list();
    } catch (...) {
    }
    // Must be set before the next two lines, which read the picked keyboard.
    _tamil_keyboard = p.tamil_keyboard;
    _installed_imes = with_picked_keyboard_first(layouts.value_or(InstalledLayouts{}), _tamil_keyboard);
    _init_keyboard_choices(_installed_imes);
    _quick_switch_wanted = p.quick_switch_enabled;
    // With one layout and the wish on, the switch is off but `_quick_switch_wanted` stays true.
    // `_on_backend_changed` can then turn the switch on once a second layout appears.
    _quick_switch_enabled = _installed_imes.size() >= 2 && p.quick_switch_enabled;
    _force_anjal_english = p.force_anjal_english;
}

void KeyboardSwitcher::_on_backend_changed()
{
    std::optional<InstalledLayouts> layouts;
    try {
        layouts = _backend->get_installed_ime_list();
    } catch (...) {
    }
    // A failed reading or an unchanged list keeps the current layouts, pair and switch state.
    if (layouts && *layouts != _installed_imes) {
        _installed_imes = *layouts;
        _init_keyboard_choices(_installed_imes);
        _quick_switch_enabled = _installed_imes.size() >= 2 && _quick_switch_wanted;
    }
    // Before the first detection, the label is not yet driven by the active layout.
    if (_choices_detected)
        _follow_active_layout();
}

void KeyboardSwitcher::store_preferences(Preferences& p) const
{
    p.quick_switch_enabled = _quick_switch_enabled;
    p.force_anjal_english = _force_anjal_english;
    p.tamil_keyboard = _tamil_keyboard;
}

void KeyboardSwitcher::_init_keyboard_choices(std::optional<InstalledLayouts> layouts)
{
    try {
        // With no list given, the layouts are read afresh. A failed reading returns without
        // marking the pair detected.
        if (!layouts)
            layouts = _backend->get_installed_ime_list();
        if (!layouts)
            return;
        // The current choices are passed in, so a side with no candidate keeps its old ID and
        // name. The picked Tamil keyboard is applied after detection.
        _choices = detect_layout_choices(*_backend, *layouts, _choices);
        _choices = with_picked_tamil(*_backend, *layouts, _choices, _tamil_keyboard);
    } catch (...) {
        // A throw skips the first-detection step, so a later call can still perform it.
        return;
    }
    // From the first detection on, the label and the index describe the layout really active.
    if (!_choices_detected) {
        // Set before following the active layout, so this block runs only once.
        _choices_detected = true;
        // The default text comes first, so the label still reads sensibly if reading the active
        // layout throws.
        _set_label(KEYBOARD_SYSTEM_DEFAULT_LABEL);
        _follow_active_layout();
    }
}

// --- Switching ----------------------------------------------------------------------------

bool KeyboardSwitcher::_may_switch() const
{
    return _backend->supports_switching() && !_in_file_dialog;
}

void KeyboardSwitcher::_set_label(const QString& text)
{
    layout_label->setText(text);
}

void KeyboardSwitcher::_follow_active_layout()
{
    try {
        _current_layout = get_current_layout(*_backend, _choices);
        _set_label(get_current_layout_label(*_backend, _choices));
    } catch (...) {
    }
}

void KeyboardSwitcher::_toggle_keyboard_layout(int target)
{
    if (!_may_switch())
        return;
    // The index is set before activation, so a failed switch still leaves it at `target`. Force
    // mode's quick switch toggles from this value.
    _current_layout = target;
    try {
        if (_force_anjal_english) {
            if (target == 0) {
                switch_to_english_india(*_backend, _choices);
                _set_label(keyboard_label(_choices.english_name));
            } else {
                switch_to_tamil_anjal(*_backend, _choices);
                _set_label(keyboard_label(_choices.tamil_name));
            }
        } else if (target >= 0 && target < _installed_imes.size()) {
            const InstalledLayout& layout = _installed_imes.at(target);
            _backend->_activate_klid(layout.id);
            _set_label(keyboard_label(layout.name));
        }
    } catch (...) {
        // Only reached through a throw, typically from `_activate_klid`; the index keeps `target`.
        _set_label(KEYBOARD_ERROR_LABEL);
    }
}

bool KeyboardSwitcher::_switch_to_tamil_choice()
{
    if (!_choices.tamil)
        return false;
    // A failed activation is ignored; the index and label still name the Tamil choice.
    try {
        switch_to_tamil_anjal(*_backend, _choices);
    } catch (...) {
    }
    _current_layout = 1;
    _set_label(keyboard_label(_choices.tamil_name));
    return true;
}

void KeyboardSwitcher::_quick_switch()
{
    if (!_may_switch() || !_quick_switch_enabled)
        return;
    try {
        if (_force_anjal_english) {
            // For example, with index 1 the target is 0, which activates English.
            _toggle_keyboard_layout(1 - _current_layout);
            return;
        }
        if (_installed_imes.size() < 2)
            return;
        // If the first layout is active, the switch goes to the second; any other active layout,
        // including a third one, leads back to the first.
        const bool first_active = _backend->_get_current_klid() == _backend->_normalize_klid(_installed_imes.at(0).id);
        _current_layout = first_active ? 1 : 0;
        const InstalledLayout& layout = _installed_imes.at(_current_layout);
        // The inner catch shows the error label for a failed activation. The outer catch swallows
        // a failed reading without touching the label.
        try {
            _backend->_activate_klid(layout.id);
            _set_label(keyboard_label(layout.name));
        } catch (...) {
            _set_label(KEYBOARD_ERROR_LABEL);
        }
    } catch (...) {
        // A switch never takes the program down.
    }
}

void KeyboardSwitcher::_reset_ctrl_press()
{
    // Disarms the first tap, so a later release starts a new pair.
    _ctrl_press_time = 0;
}

void KeyboardSwitcher::_pre_file_dialog()
{
    _in_file_dialog = true;
}

void KeyboardSwitcher::_post_file_dialog()
{
    _in_file_dialog = false;
    // Whatever became active while switching was blocked is now shown.
    if (_backend->supports_switching())
        _follow_active_layout();
}

// --- Chords and taps ------------------------------------------------------------------------

bool KeyboardSwitcher::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the application passes here: one test of the type, and for keys one of
    // the key and the modifiers.
    switch (event->type()) {
    // Any shortcut that fires, including the two layout shortcuts, is a chord and cancels an armed
    // tap.
    case QEvent::Shortcut:
        _ctrl_used_as_modifier = true;
        _ctrl_press_time = 0;
        break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Modifier keys alone are excluded, because pressing Control already carries the Control
        // modifier and would cancel its own tap.
        if (!is_modifier_key(key->key()) && control_held(*key)) {
            _ctrl_used_as_modifier = true;
            _ctrl_press_time = 0;
        }
        // Only real presses on the main window are forwarded; shortcut overrides only mark chords.
        if (watched == _window && event->type() == QEvent::KeyPress)
            keyPressEvent(static_cast<QKeyEvent*>(event));
        break;
    }
    case QEvent::KeyRelease:
        if (watched == _window)
            keyReleaseEvent(static_cast<QKeyEvent*>(event));
        break;
    default:
        break;
    }
    // The event always continues to its receiver.
    return false;
}

void KeyboardSwitcher::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Unlike `is_modifier_key`, AltGr is not excluded here, so AltGr with Control held counts as a
    // chord.
    if (!is_tap_key(key) && key != Qt::Key_Shift && key != Qt::Key_Alt && control_held(*event))
        _ctrl_used_as_modifier = true;
}

void KeyboardSwitcher::keyReleaseEvent(QKeyEvent* event)
{
    // A held key's repeats are not taps.
    if (!_may_switch() || !is_tap_key(event->key()) || event->isAutoRepeat())
        return;
    // The release that ends a chord clears the flag and neither arms nor completes a tap.
    if (_ctrl_used_as_modifier) {
        _ctrl_used_as_modifier = false;
        return;
    }
    if (!_quick_switch_enabled)
        return;
    const double now = monotonic_seconds();
    // Example: a release at 10.0 s arms the tap. A release at 10.3 s is 0.3 s later, under 0.5, so
    // it switches and disarms. A release at 10.7 s instead re-arms at 10.7.
    if (_ctrl_press_time != 0 && now - _ctrl_press_time < DOUBLE_TAP_SECONDS) {
        _quick_switch();
        _ctrl_press_time = 0;
        _ctrl_press_timer.stop();
    } else {
        _ctrl_press_time = now;
        _ctrl_press_timer.start(DOUBLE_TAP_TIMEOUT_MS);
    }
}

// --- The Language Switch dialog -------------------------------------------------------------

void KeyboardSwitcher::_show_keyboards_dialog()
{
    // Where nothing can switch, the dialog says why instead of offering options that do nothing.
    if (!_backend->supports_switching()) {
        const QString reason = _backend->unavailable_reason();
        // A backend giving no reason falls back to the generic sentence.
        LanguageSwitchDialog dialog(reason.isEmpty() ? InertKeyboardBackend::DEFAULT_REASON : reason, _window);
        if (_dialog_style_sheet)
            dialog.setStyleSheet(_dialog_style_sheet());
        dialog.exec();
        return;
    }
    // The file's values, not this window's: another window may have changed them.
    SettingsDict stored = SettingsDict::object();
    // A failing reader keeps the empty object, so both flags read as on.
    try {
        if (_stored_settings)
            stored = _stored_settings();
    } catch (...) {
    }
    const auto stored_flag = [&stored](const char* key) {
        // A settings value that is not an object, or a missing key, counts as on; otherwise the
        // stored value's truth is used.
        return !stored.is_object() || !stored.contains(key) || truth_value(stored.at(key));
    };
    const QString key_name = host_os() == HostOs::MacOS ? QStringLiteral("\u2303 Control") : QStringLiteral("Ctrl");
    LanguageSwitchDialog dialog(_installed_imes, _choices, stored_flag("quick_switch_enabled"),
                                stored_flag("force_anjal_english"), key_name, _window);
    if (_dialog_style_sheet)
        dialog.setStyleSheet(_dialog_style_sheet());
    // Kavrel's own keyboards make the Tamil keyboard a choice; without them the system's
    // detected layout is the only one.
    const bool builtin = std::any_of(_installed_imes.cbegin(), _installed_imes.cend(),
                                     [](const InstalledLayout& layout) { return is_builtin_keyboard_id(layout.id); });
    // The offer lists the installed Tamil layouts and preselects the current Tamil choice, or
    // empty text when there is none.
    if (builtin) {
        InstalledLayouts tamil;
        for (const InstalledLayout& layout : _installed_imes) {
            if (_backend->_is_tamil_ime(layout.id))
                tamil.append(layout);
        }
        dialog.offer_tamil_keyboards(tamil, _choices.tamil.value_or(QString()));
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The picked keyboard is applied before the options, so the pair is updated first.
    if (const std::optional<QString> picked = dialog.tamil_keyboard())
        _pick_tamil_keyboard(*picked);
    _quick_switch_enabled = dialog.quick_switch_enabled();
    // Taken from the dialog as is, even with fewer than two layouts installed.
    _quick_switch_wanted = _quick_switch_enabled;
    _force_anjal_english = dialog.force_anjal_english();
    if (!_quick_switch_enabled) {
        // A tap armed before the switch was turned off must not complete later.
        _ctrl_press_time = 0;
        _ctrl_press_timer.stop();
    }
    Q_EMIT preferences_changed();
}

void KeyboardSwitcher::_pick_tamil_keyboard(const QString& id)
{
    _tamil_keyboard = id;
    // Re-picking the current choice only records the preference.
    if (_choices.tamil == id)
        return;
    bool was_active = false;
    try {
        // Computed before the pair changes; a failing backend counts as not active.
        was_active = _choices.tamil && _backend->_get_current_klid() == _backend->_normalize_klid(*_choices.tamil);
    } catch (...) {
    }
    _installed_imes = with_picked_keyboard_first(_installed_imes, id);
    _choices = with_picked_tamil(*_backend, _installed_imes, _choices, id);
    // The new keyboard replaces an active old one, but never while a file dialog is open.
    if (was_active && !_in_file_dialog)
        _switch_to_tamil_choice();
}

std::optional<InstalledLayouts> KeyboardSwitcher::fresh_installed_imes() const
{
    // Unlike `apply_preferences`, this does not catch a throw from the backend.
    return _backend->get_installed_ime_list();
}

} // namespace kavrel
