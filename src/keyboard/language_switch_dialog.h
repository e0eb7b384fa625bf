// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace kavrel {

// The Language Switch dialog: explains the double-Ctrl switch and holds its two options, the
// switch itself and force mode (always the detected Tamil/English pair rather than the first
// two layouts). It warns when only one layout is installed and says what dynamic mode will do
// when more than two are. The dialog changes nothing by itself; the caller reads the choices
// after OK.
//
// Child object names, for tests: "quick_switch_check", "quick_switch_hint",
// "single_layout_warning" (only with fewer than two layouts), "layouts_info", "force_check",
// "force_hint", "buttons"; with `offer_tamil_keyboards`, "tamil_keyboard_combo" and
// "tamil_keyboard_hint" before the buttons; on a system that does not switch, "unavailable_reason" and
// "buttons" only.
class LanguageSwitchDialog : public QDialog {
    Q_OBJECT

public:
    // `layouts` and `choices` as the window knows them; the two options as stored; `key_name`
    // is the key the user taps ("Ctrl", or "⌃ Control" on macOS).
    LanguageSwitchDialog(const InstalledLayouts& layouts, const LayoutChoices& choices, bool quick_switch_enabled,
                         bool force_anjal_english, const QString& key_name, QWidget* parent = nullptr);

    // The dialog of a system that does not switch: `reason` in place of the options, and OK.
    explicit LanguageSwitchDialog(const QString& reason, QWidget* parent = nullptr);

    // The switch is on only when its box is checked and usable.
    bool quick_switch_enabled() const;
    // The force box as checked, shown or not.
    bool force_anjal_english() const;

    // Adds the choice of the Tamil keyboard among `keyboards` (the system's Tamil layouts and
    // Kavrel's built-in ones), `current` selected (the first when it is not listed).
    void offer_tamil_keyboards(const InstalledLayouts& keyboards, const QString& current);
    // The Tamil keyboard chosen; none when no choice was offered.
    std::optional<QString> tamil_keyboard() const;

private:
    // The title, modality, width and the vertical layout both forms share.
    QVBoxLayout* _frame();
    void _update_visibility();

    qsizetype _layout_count = 0;
    bool _has_pair = false;
    QCheckBox* _quick_switch = nullptr;
    QLabel* _info = nullptr;
    QCheckBox* _force = nullptr;
    QLabel* _force_hint = nullptr;
    QComboBox* _tamil_keyboard = nullptr;
};

} // namespace kavrel
