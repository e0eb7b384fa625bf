// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/host_os.h"
#include "settings/preferences.h"
#include "settings/settings_dict.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kavrel {

// The two one-click configurations: a quiet page for long Tamil prose, a dense working view.
enum class PresetMode { Writer, Techie };

// A preset file larger than this is refused unread.
inline constexpr qint64 PRESET_FILE_SIZE_LIMIT = 524288;

// The texts of a mode: its file in the app data folder ("writer_mode.json"), its short name
// ("Writer Mode") and its menu name ("Writer (சொல்வெளி) Mode").
QString preset_file_name(PresetMode mode);
QString preset_mode_name(PresetMode mode);
QString preset_menu_name(PresetMode mode);

// The editor font family a mode asks for, from the font database's `families`: on macOS
// "Tamil MN" (Writer) or "Tamil Sangam MN" (Techie) when present; on other systems than
// Windows, Writer takes the serif pair's Latin family ("Noto Serif") when the pair is installed;
// otherwise the family named "nirmala ui" ignoring case, spelled as installed. "" (the default
// font) when missing.
QString preset_font_family(PresetMode mode, HostOs os, const QStringList& families);

// The family the two mode entries of the Help menu are shown in, so their Tamil reads well:
// "Nirmala UI" on Windows, "Tamil Sangam MN" on macOS, none (the menu font) elsewhere.
std::optional<QString> preset_menu_font_family(HostOs os);

// `current` with the mode's built-in values: margins, spacing, the six counters, autosave
// every 2 minutes, wrap, session restore, gutter, scroll bar, partial highlighting, the theme
// mode "follow_os" and the font (`font_family` with the automatic Tamil family, the mode's size,
// weight normal). Every other
// preference keeps its current value.
Preferences builtin_preset_preferences(PresetMode mode, const Preferences& current, const QString& font_family);

// What reading a preset file found.
enum class PresetFileStatus {
    Missing,  // no file: the built-in values apply
    Object,   // a JSON object, in `out`
    TooLarge, // over PRESET_FILE_SIZE_LIMIT bytes, not read
    Corrupt,  // unreadable, not UTF-8, not JSON, nested too deep, or not a regular file (a link,
              // a FIFO, a device or a folder in its place)
    Invalid,  // JSON, but not an object
};

// Reads and checks the preset file at `path`. Never throws.
PresetFileStatus read_preset_file(const QString& path, SettingsDict& out);

// The status message for a bad preset ("Writer Mode preset was corrupt — reset to factory
// defaults"); `failed_to_apply` for an object that could not be applied. Empty for Missing and
// Object when not failed.
QString bad_preset_reason(PresetMode mode, PresetFileStatus status, bool failed_to_apply = false);

// `preset` with each machine-local key replaced by `cache`'s value where the cache has it, so a
// preset from another machine never moves this window or reopens its files.
SettingsDict preset_with_local_keys(const SettingsDict& preset, const SettingsDict& cache);

// What a preset file holds: `settings` without the machine-local keys (unknown keys and
// "settings_revision" stay). A non-object gives an empty object.
SettingsDict portable_preset_data(const SettingsDict& settings);

// Writes `data` in the settings file's form, replacing whatever is at `path` (a link there
// included, never written through); true when written, false on any file-system failure.
// Never throws.
bool write_preset_file(const QString& path, const SettingsDict& data);

} // namespace kavrel
