// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"
#include "settings/settings_dict.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QShortcut;
class QStatusBar;
class QWidget;

namespace kavrel {

struct Preferences;

// Tamil/English keyboard switching: the detected pair, the installed layouts, the double-Ctrl
// quick switch with its chord tracking and tap counting, the two layout shortcuts ("Ctrl+,"
// for English or the first layout, "Ctrl+." for Tamil or the second), the file-dialog guard,
// the status bar's keyboard label and the Language Switch dialog. The platform work is the
// backend's; where the backend does not switch, only the label remains.
//
// It watches every event of the application (chords: any shortcut, or a key pressed with
// Control or Meta held) and the key events that reach the main window (taps: a Control or Meta
// release that ends no chord). It never consumes an event.
class KeyboardSwitcher : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void preferences_changed();

public:
    // Taps closer than this switch; the armed first tap expires after the same time.
    static constexpr double DOUBLE_TAP_SECONDS = 0.5;
    static constexpr int DOUBLE_TAP_TIMEOUT_MS = 500;

    // `window` is the main window whose key events count as taps; it owns the shortcuts. The
    // label goes to `status` (the window adds it as a permanent widget).
    KeyboardSwitcher(std::shared_ptr<KeyboardBackend> backend, QWidget* window, QStatusBar* status,
                     QObject* parent = nullptr);
    ~KeyboardSwitcher() override;

    // The Language Switch… command.
    void set_command(QAction* keyboards);
    // The settings file as stored now (read when the dialog opens) and the dialog style sheet.
    void set_stored_settings(std::function<SettingsDict()> read) { _stored_settings = std::move(read); }
    void set_dialog_style_sheet(std::function<QString()> style_sheet) { _dialog_style_sheet = std::move(style_sheet); }

    // The keyboard step of the apply order: reads the installed layouts (none read as an empty
    // list), detects the pair, takes the two options (the switch is off with fewer than two
    // layouts). The first time, the label and the index come from the active layout.
    void apply_preferences(const Preferences& preferences);
    void store_preferences(Preferences& preferences) const;

    // Detects the pair in `layouts`, or in a fresh reading of the installed layouts when none
    // is given (a reading that fails changes nothing).
    void _init_keyboard_choices(std::optional<InstalledLayouts> layouts = std::nullopt);

    // The two shortcuts' handler: 0 for English or the first layout, 1 for Tamil or the second.
    void _toggle_keyboard_layout(int target);
    // Writer Mode's step: the detected Tamil layout becomes active, the index 1 and the label
    // names it. False, changing nothing, when no Tamil layout was detected; a failing backend
    // is ignored.
    bool _switch_to_tamil_choice();
    // The second tap's handler: the other layout of the pair (force mode) or of the first two.
    void _quick_switch();
    void _reset_ctrl_press();

    // Around every file dialog: no switching while it is open; afterwards the label and the
    // index follow whatever layout is active then.
    void _pre_file_dialog();
    void _post_file_dialog();

    void _show_keyboards_dialog();

    QLabel* layout_label = nullptr;

    // --- Read-only views, for the window and tests
    const InstalledLayouts& installed_imes() const { return _installed_imes; }
    // The installed layouts read afresh from the platform; none when they cannot be read.
    std::optional<InstalledLayouts> fresh_installed_imes() const;
    const LayoutChoices& choices() const { return _choices; }
    int current_layout() const { return _current_layout; }
    bool quick_switch_enabled() const { return _quick_switch_enabled; }
    bool force_anjal_english() const { return _force_anjal_english; }
    const QString& tamil_keyboard() const { return _tamil_keyboard; }
    bool tap_armed() const { return _ctrl_press_time != 0; }
    bool in_file_dialog() const { return _in_file_dialog; }
    const QTimer& ctrl_press_timer() const { return _ctrl_press_timer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _install_layout_shortcuts();
    void keyPressEvent(QKeyEvent* event);
    void keyReleaseEvent(QKeyEvent* event);
    // Whether the backend switches layouts and no file dialog is open.
    bool _may_switch() const;
    // A late answer of the backend: the layouts, the pair and the label follow it.
    void _on_backend_changed();
    void _set_label(const QString& text);
    // The label and the index from the layout that is active now; failures leave them.
    void _follow_active_layout();
    // Makes `id` the Tamil keyboard of the pair; when the old one was active, the new one is.
    void _pick_tamil_keyboard(const QString& id);

    std::shared_ptr<KeyboardBackend> _backend;
    QWidget* _window;
    std::function<SettingsDict()> _stored_settings;
    std::function<QString()> _dialog_style_sheet;

    LayoutChoices _choices;
    bool _choices_detected = false;
    InstalledLayouts _installed_imes;
    int _current_layout = 0;
    bool _quick_switch_enabled = true;
    // The stored wish, which holds once enough layouts are known.
    bool _quick_switch_wanted = true;
    bool _force_anjal_english = true;
    // The Tamil keyboard the writer picked ("tamil_keyboard"); empty: the one detected.
    QString _tamil_keyboard;
    // Monotonic seconds of the armed first tap; 0 when none is armed.
    double _ctrl_press_time = 0;
    QTimer _ctrl_press_timer;
    bool _ctrl_used_as_modifier = false;
    bool _in_file_dialog = false;
    QList<QShortcut*> _layout_shortcuts;
};

} // namespace kavrel
