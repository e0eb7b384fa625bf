// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "appearance/theme.h"
#include "editor/line_spacing.h"
#include "settings/preference_schema.h"
#include "settings/settings_json.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kavrel {

// The key every committed write sets to the file's previous value plus one. It belongs to the
// file rather than to the window, so Preferences has no field for it.
inline constexpr char SETTINGS_REVISION_KEY[] = "settings_revision";

// Everything the window keeps in the settings file, as one value. Each field is named after its
// key. A default-constructed Preferences is what a window starts with, and its fields are also
// the fixed defaults of the keys whose absence resets a setting.
struct Preferences {
    int autosave_interval = 5; // minutes; 0 means off
    bool word_wrap = true;
    bool line_numbers_visible = true;
    bool auto_hide_scrollbar = false;
    bool status_show_words = true;
    bool status_show_sentences = true;
    bool status_show_chars = true;
    bool status_show_line = true;
    bool status_show_col = true;
    int text_margin_percent = 0;
    QString line_spacing_preset = QString::fromLatin1(DEFAULT_LINE_SPACING_PRESET);
    bool quick_switch_enabled = true;
    bool force_anjal_english = true;
    QString appearance_theme_mode = QStringLiteral("follow_os");
    QString appearance_custom_bg = QString::fromLatin1(DEFAULT_CUSTOM_BACKGROUND);
    QString appearance_custom_fg = QString::fromLatin1(DEFAULT_CUSTOM_TEXT);
    bool unicode_substring_highlight = false;
    bool reading_time_enabled = false;
    bool word_index_enabled = false;
    bool word_index_adaptive_density = true;
    QString word_index_color = QString::fromLatin1(DEFAULT_WORD_INDEX_COLOR);
    int word_index_backdrop_opacity_dark = DEFAULT_WORD_INDEX_OPACITIES.backdrop_dark;
    int word_index_backdrop_opacity_light = DEFAULT_WORD_INDEX_OPACITIES.backdrop_light;
    int word_index_text_opacity = DEFAULT_WORD_INDEX_OPACITIES.text;
    int word_index_halo_opacity_dark = DEFAULT_WORD_INDEX_OPACITIES.halo_dark;
    int word_index_halo_opacity_light = DEFAULT_WORD_INDEX_OPACITIES.halo_light;
    QString word_index_alignment = QStringLiteral("right");
    int word_index_top_margin = 20; // pixels
    int tamil_reading_wpm = DEFAULT_TAMIL_READING_WPM;
    int english_reading_wpm = DEFAULT_ENGLISH_READING_WPM;
    QString google_search_url_prefix = QString::fromLatin1(DEFAULT_GOOGLE_SEARCH_URL_PREFIX);
    QString sorkuvai_search_url_prefix = QString::fromLatin1(DEFAULT_SORKUVAI_SEARCH_URL_PREFIX);
    // Empty means the platform's default family, which only the window can name.
    QString font_family;
    int font_size = 12; // points
    // On the toolkit's scale (400 normal, 700 bold); none leaves the font its own weight.
    std::optional<int> font_weight;
    bool reopen_last_file_on_launch = true;
    // The preview divider's sizes as the splitter reports them; empty when there are none.
    // Reading only ever puts two sizes above 0 here.
    QList<int> markdown_preview_split;
    bool markdown_preview_visible = false;

    // Machine-local: the window uses these at start-up only.
    QString default_directory; // as stored: "~" not expanded; empty means the default start folder
    std::optional<QSize> window_size; // none keeps the built-in size
    bool window_maximized = false;
    QString last_opened_file;

    bool operator==(const Preferences&) const = default;
};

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
