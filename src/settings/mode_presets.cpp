// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/mode_presets.h"

#include "settings/preference_table.h"
#include "settings/preferences_store.h"
#include "ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>

namespace kavrel {

// Holds store and prompts by reference, so both must outlive this object. The folder callback is
// kept and called again on each preset_path call, not once here.
ModePresets::ModePresets(PreferencesStore& store, Prompts& prompts, QWidget* dialog_parent,
                         std::function<QString()> app_data_folder, Window window)
    : _store(store)
    , _prompts(prompts)
    , _dialog_parent(dialog_parent)
    , _app_data_folder(std::move(app_data_folder))
    , _window(std::move(window))
{
}

void ModePresets::set_commands(const Commands& commands)
{
    // Each triggered signal goes to a slot without parameters that fixes the mode, so the checked
    // argument that triggered carries is dropped.
    connect(commands.solveli, &QAction::triggered, this, &ModePresets::_apply_solveli_preset);
    connect(commands.engineer, &QAction::triggered, this, &ModePresets::_apply_engineer_preset);
    connect(commands.save_solveli, &QAction::triggered, this, &ModePresets::_save_as_solveli_preset);
    connect(commands.save_engineer, &QAction::triggered, this, &ModePresets::_save_as_engineer_preset);

    commands.solveli->setToolTip(QStringLiteral(
        "Configures a set of preferred settings for professional Tamil writers: generous margins, double "
        "spacing, a large Tamil serif font, clean status bar, auto-save, word wrap, and Tamil Anjal typing "
        "layout."));
    commands.engineer->setToolTip(QStringLiteral(
        "Applies a preset optimised for software engineers: all status bar counters on, gutter line numbers, "
        "single spacing, zero margins, a compact monospace-friendly Tamil sans font, auto-save every 2 minutes, "
        "and full session restore."));
    commands.save_solveli->setToolTip(QStringLiteral(
        "Save your current settings as the Writer Mode preset. Next time you choose Writer Mode, this preset "
        "will be loaded instead of the built-in defaults."));
    commands.save_engineer->setToolTip(QStringLiteral(
        "Save your current settings as the Techie Mode preset. Next time you choose Techie Mode, this preset "
        "will be loaded instead of the built-in defaults."));

    // Only the two apply entries get this font, and only when preset_menu_font_family names a
    // family for the host OS. Otherwise they keep the default menu font, and the save entries
    // always do.
    if (const std::optional<QString> family = preset_menu_font_family(host_os())) {
        QFont font = QApplication::font();
        // The point size is read before setFamily and set again only when positive. A font sized
        // in pixels reports -1 here, and setPointSize would reject that value.
        const int size = font.pointSize();
        font.setFamily(*family);
        if (size > 0)
            font.setPointSize(size);
        commands.solveli->setFont(font);
        commands.engineer->setFont(font);
    }
}

QString ModePresets::preset_path(PresetMode mode) const
{
    // The folder is asked for on every call, so a folder that changes while the app runs is picked
    // up. The file name is joined to it with QDir's separator.
    return QDir(_app_data_folder()).filePath(preset_file_name(mode));
}

// --- Applying a mode -----------------------------------------------------------------------

void ModePresets::apply_mode(PresetMode mode)
{
    const QString path = preset_path(mode);
    SettingsDict preset;
    const PresetFileStatus status = read_preset_file(path, preset);
    // The reason is worked out from the file status before any apply. If a settings object then
    // fails to apply, the reason is recomputed with the extra flag set.
    QString reason = bad_preset_reason(mode, status);
    if (status == PresetFileStatus::Object) {
        if (_apply_saved_preset(preset)) {
            Q_EMIT status_message(QStringLiteral("%1 applied from your saved preset").arg(preset_menu_name(mode)), 3000);
            return;
        }
        reason = bad_preset_reason(mode, status, true);
    }

    // Reached for every outcome except a saved object that applied fully, including an object that
    // threw part-way through.
    _apply_builtin_values(mode);
    // Whatever the settings now hold replaces the damaged file; a failed repair stays silent,
    // and the damage is reported again next time.
    if (!reason.isEmpty())
        _write_preset_file(path);
    // Writer Mode also switches the keyboard layout. An exception from switch_to_tamil is
    // swallowed and its false result is ignored, so the status message below still goes out.
    if (mode == PresetMode::Writer) {
        try {
            _window.switch_to_tamil();
        } catch (...) {
        }
    }
    if (!reason.isEmpty())
        Q_EMIT status_message(reason, 4000);
    else
        Q_EMIT status_message(QStringLiteral("%1 applied").arg(preset_menu_name(mode)), 3000);
}

bool ModePresets::_apply_saved_preset(const SettingsDict& preset)
{
    try {
        // A preset from another machine never moves this window or reopens its files.
        const SettingsDict merged = preset_with_local_keys(preset, _store.cache());
        {
            // The braces end the applying guard right after the apply call, so settle and save run
            // once it is released.
            const auto applying = _store.applying();
            _window.apply(read_preferences(merged, _window.values()));
        }
        _window.settle();
        // The cache stays the baseline of the last commit, so that every applied value that
        // differs from the file counts as this window's change and is written.
        _window.save();
        return true;
    } catch (...) {
        return false;
    }
}

void ModePresets::_apply_builtin_values(PresetMode mode)
{
    // The family is picked for the host OS from the families QFontDatabase reports, so the mode
    // asks for a font this machine lists.
    const QString family = preset_font_family(mode, host_os(), QFontDatabase::families());
    {
        // Every check mark is set quietly and no handler saves midway.
        const auto applying = _store.applying();
        _window.apply(builtin_preset_preferences(mode, _window.values(), family));
    }
    _window.settle();
    // One commit for everything above.
    _window.save();
}

// --- Saving a mode's preset ----------------------------------------------------------------

void ModePresets::save_mode(PresetMode mode)
{
    const QString path = preset_path(mode);
    // Native separators are used only for the text shown; the file is written through the original
    // path.
    const QString shown = QDir::toNativeSeparators(path);
    const QString name = preset_mode_name(mode);
    // No is the default button, so pressing Enter declines.
    const StandardButton answer =
        _prompts.question(_dialog_parent, QStringLiteral("Save %1 Preset").arg(name),
                          QStringLiteral("This will overwrite the %1 preset with your current settings:\n\n%2\n\n"
                                         "Continue?")
                              .arg(name, shown),
                          StandardButton::Yes | StandardButton::No, StandardButton::No);
    // Any answer other than Yes returns with nothing saved or written.
    if (answer != StandardButton::Yes)
        return;

    // Its result is not checked. If this save fails, _portable_preset_data still lays the live
    // values over the older cache.
    _window.save();
    if (_write_preset_file(path)) {
        Q_EMIT status_message(QStringLiteral("%1 preset saved → %2").arg(name, shown), 4000);
        return;
    }
    _prompts.critical(_dialog_parent, QStringLiteral("Save Failed"),
                      QStringLiteral("Could not write the preset file.\n\n%1").arg(shown));
}

SettingsDict ModePresets::_portable_preset_data() const
{
    // A cache that is not an object is swapped for an empty object, so write_preferences always
    // has a dictionary to fill.
    SettingsDict settings = _store.cache().is_object() ? _store.cache() : SettingsDict::object();
    // Equal to the cache after a successful save; after a failed one the live values still win.
    write_preferences(_window.values(), settings);
    return portable_preset_data(settings);
}

bool ModePresets::_write_preset_file(const QString& path) const
{
    // The data is built fresh on each write, so a repair in apply_mode stores the values that were
    // just applied.
    return write_preset_file(path, _portable_preset_data());
}

} // namespace kavrel
