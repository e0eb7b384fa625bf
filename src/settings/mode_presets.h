// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/presets.h"
#include "settings/settings_dict.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace kavrel {

class PreferencesStore;
class Prompts;

// Writer Mode and Techie Mode: applying a mode (its saved preset file, or the built-in values,
// repairing a damaged file), saving the current settings as a mode's preset, and the four
// commands with their fonts and tooltips. The presets take and return the one Preferences
// value; the window lends the steps that cross areas.
class ModePresets : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void status_message(const QString& text, int timeout_ms);

public:
    // What the window lends: none of these may be empty.
    struct Window {
        // The live value of every preference, gathered from the areas.
        std::function<Preferences()> values;
        // Every area takes its part of the value; nothing is saved meanwhile.
        std::function<void(const Preferences&)> apply;
        // After an apply: the autosave timer follows the applied interval, the status bar is
        // recounted.
        std::function<void()> settle;
        // The window's save of the preferences; true when written.
        std::function<bool()> save;
        // Switches to the detected Tamil layout; false when there is none.
        std::function<bool()> switch_to_tamil;
    };

    // `app_data_folder` gives the folder the preset files live in (creating it when it can).
    ModePresets(PreferencesStore& store, Prompts& prompts, QWidget* dialog_parent,
                std::function<QString()> app_data_folder, Window window);

    struct Commands {
        QAction* solveli = nullptr;       // Help › Writer (சொல்வெளி) Mode
        QAction* engineer = nullptr;      // Help › Techie (நுட்பர்) Mode
        QAction* save_solveli = nullptr;  // Settings › Save Current Settings to › Writer Mode Preset
        QAction* save_engineer = nullptr; // … › Techie Mode Preset
    };
    // Connects the commands and gives them their tooltips, and the mode entries a font that
    // shows Tamil well where the platform names one.
    void set_commands(const Commands& commands);

    // The mode's preset file in the app data folder.
    QString preset_path(PresetMode mode) const;

    // Applies the mode: its saved preset when the file holds a settings object, otherwise the
    // built-in values (a damaged file is then rewritten from the result), saves once and
    // reports the outcome in the status bar.
    void apply_mode(PresetMode mode);
    void _apply_solveli_preset() { apply_mode(PresetMode::Writer); }
    void _apply_engineer_preset() { apply_mode(PresetMode::Techie); }

    // Asks before overwriting, saves the preferences, then writes the mode's preset file;
    // reports success in the status bar and failure in a "Save Failed" box.
    void save_mode(PresetMode mode);
    void _save_as_solveli_preset() { save_mode(PresetMode::Writer); }
    void _save_as_engineer_preset() { save_mode(PresetMode::Techie); }

    // The settings as last committed, with the window's live values over them, without the
    // machine-local keys: what a saved or repaired preset holds.
    SettingsDict _portable_preset_data() const;
    // Writes _portable_preset_data to `path` atomically; false on a file-system failure.
    bool _write_preset_file(const QString& path) const;

private:
    // Applies the preset object `preset`; false when that failed part-way.
    bool _apply_saved_preset(const SettingsDict& preset);
    void _apply_builtin_values(PresetMode mode);

    PreferencesStore& _store;
    Prompts& _prompts;
    QWidget* _dialog_parent;
    std::function<QString()> _app_data_folder;
    Window _window;
};

} // namespace kavrel
