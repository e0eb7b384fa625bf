// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/preferences.h"
#include "settings/settings_json.h"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kavrel {

// The key every committed write sets to the file's previous value plus one. It belongs to the
// file rather than to the window, so Preferences has no field for it.
inline constexpr char SETTINGS_REVISION_KEY[] = "settings_revision";

// What a key of the settings dictionary is for.
enum class PreferenceRole {
    Applied,      // read by the apply step
    Seeded,       // read by the apply step, and written back at start-up when missing or uncorrected
    MachineLocal, // describes this machine; presets never carry it, the apply step never reads it
    Revision,     // SETTINGS_REVISION_KEY: no field, no read, no write
};

// One key of the settings dictionary: its name, its role, and how it moves between the
// dictionary and its field of Preferences, normaliser included.
struct PreferenceKey {
    std::string_view name;
    PreferenceRole role;
    // Corrects the stored value into `p`'s field. `stored` is null when the dictionary lacks
    // the key; the key then takes its default, or keeps (corrected) what `p` holds, as its
    // entry says. Empty for SETTINGS_REVISION_KEY.
    std::function<void(const SettingsDict* stored, Preferences& p)> read;
    // The corrected JSON value of `p`'s field. Empty for SETTINGS_REVISION_KEY.
    std::function<SettingsDict(const Preferences& p)> write;

    bool applied() const { return role == PreferenceRole::Applied || role == PreferenceRole::Seeded; }
    bool seeded() const { return role == PreferenceRole::Seeded; }
    bool machine_local() const { return role == PreferenceRole::MachineLocal; }
    bool has_field() const { return role != PreferenceRole::Revision; }
};

// Every key of the settings dictionary, in the order a window writes them: the keys the apply
// step reads, then the machine-local ones, then SETTINGS_REVISION_KEY.
std::span<const PreferenceKey> preference_table();

// The table's entry for `name`, or null for a key the window does not know.
const PreferenceKey* find_preference_key(std::string_view name);

// Names from the table, in its order: all of them, the twelve that start-up seeds, and the four
// machine-local ones.
const std::vector<std::string_view>& preference_keys();
const std::vector<std::string_view>& seeded_preference_keys();
const std::vector<std::string_view>& machine_local_settings_keys();

// `current` updated from `dict`, key by key in table order, every value corrected. A key the
// dictionary lacks takes its default or keeps its current value, as its entry says; absent
// overlay opacities take the overlay colour's preset. A `dict` that is not an object reads as
// an empty one.
//
// What the window still decides for itself:
// - quick_switch_enabled: off whatever is stored when fewer than two keyboard layouts exist;
// - font_family: empty means the platform default; font_weight: none keeps the font's weight;
// - markdown_preview_visible: the pane opens only for a Markdown document;
// - default_directory: empty means the default start folder; a leading "~" is expanded by the
//   window, and sandbox containers are replaced there too;
// - window_size: none keeps the built-in size; last_opened_file: whether to reopen it.
// The machine-local fields are read like the others, but only start-up should act on them.
Preferences read_preferences(const SettingsDict& dict, const Preferences& current);

// `p` with the fields of the keys `names` corrected as writing and reading them back would
// leave them: each passes its key's normaliser. Names the table does not know are skipped.
Preferences corrected_preferences(Preferences p, std::span<const std::string_view> names);

// Sets every key except SETTINGS_REVISION_KEY, in table order, to the corrected value of its
// field. Other keys of `dict` keep their values and places; a `dict` that is not an object is
// replaced by an empty one first.
//
// The window fills in before writing what only it knows: font_family from the editor's font
// (an empty family is written as ""), window_size from its geometry, window_maximized,
// last_opened_file, and markdown_preview_visible as shown. font_weight is written as a whole
// number, or null when there is none; markdown_preview_split as the list it holds.
void write_preferences(const Preferences& p, SettingsDict& dict);

// The corrected values of the twelve seeded keys, in table order.
SettingsDict seeded_preference_values(const Preferences& p);

// Whether start-up must write the seeded values back: some seeded key is missing from
// `stored`, or holds another JSON value than `applied` gives it.
bool needs_seeding(const SettingsDict& stored, const Preferences& applied);

// Every key a preset carries, corrected, in table order: all but the machine-local keys and
// SETTINGS_REVISION_KEY.
SettingsDict portable_preference_values(const Preferences& p);

} // namespace kavrel
