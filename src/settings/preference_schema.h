// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settings_json.h"

#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace kavrel {

// Every key of the settings dictionary, in the order a window writes them.
inline constexpr std::array<std::string_view, 43> PREFERENCE_KEYS{
    "autosave_interval", "word_wrap", "line_numbers_visible", "auto_hide_scrollbar",
    "status_show_words", "status_show_sentences", "status_show_chars", "status_show_line",
    "status_show_col", "text_margin_percent", "line_spacing_preset", "quick_switch_enabled",
    "force_anjal_english", "appearance_theme_mode", "appearance_custom_bg", "appearance_custom_fg",
    "unicode_substring_highlight", "reading_time_enabled", "word_index_enabled",
    "word_index_adaptive_density", "word_index_color", "word_index_backdrop_opacity_dark",
    "word_index_backdrop_opacity_light", "word_index_text_opacity", "word_index_halo_opacity_dark",
    "word_index_halo_opacity_light", "word_index_alignment", "word_index_top_margin",
    "tamil_reading_wpm", "english_reading_wpm", "google_search_url_prefix",
    "sorkuvai_search_url_prefix", "font_family", "font_size", "font_weight",
    "reopen_last_file_on_launch", "markdown_preview_split", "markdown_preview_visible",
    "default_directory", "window_size", "window_maximized", "last_opened_file", "settings_revision"};

// The twelve keys that start-up writes back when the file lacks them or holds them uncorrected.
inline constexpr std::array<std::string_view, 12> SEEDED_PREFERENCE_KEYS{
    "google_search_url_prefix", "sorkuvai_search_url_prefix", "word_index_backdrop_opacity_dark",
    "word_index_backdrop_opacity_light", "word_index_text_opacity", "word_index_halo_opacity_dark",
    "word_index_halo_opacity_light", "word_index_color", "word_index_alignment", "appearance_theme_mode",
    "appearance_custom_bg", "appearance_custom_fg"};

inline constexpr char DEFAULT_GOOGLE_SEARCH_URL_PREFIX[] = "https://www.google.com/search?q=";
inline constexpr char DEFAULT_SORKUVAI_SEARCH_URL_PREFIX[] = "https://sorkuvai.com/?q=";

inline constexpr std::array<int, 5> AUTOSAVE_INTERVALS{0, 2, 5, 15, 30};
inline constexpr std::array<int, 8> READING_SPEEDS{50, 100, 150, 200, 250, 300, 350, 400};

// The five default opacities (0-255) that go with an overlay colour.
struct WordIndexVisualPreset {
    int backdrop_dark;
    int backdrop_light;
    int text;
    int halo_dark;
    int halo_light;
    bool operator==(const WordIndexVisualPreset&) const = default;
};

// The JSON truth value: false, null, 0, "" and empty arrays and objects are false.
bool truth_value(const SettingsDict& value);

// A whole number the lenient way: booleans as 0 and 1, a fraction cut toward zero, text
// holding a whole number (blanks around it and a sign allowed). None for anything else.
std::optional<qint64> to_whole_number(const SettingsDict& value);

int normalize_autosave_interval(const SettingsDict& value);
int normalize_text_margin_percent(const SettingsDict& value);
int normalize_reading_speed(const SettingsDict& value, int default_wpm);
int normalize_opacity(const SettingsDict& value, int default_value);
QString normalize_word_index_color(const SettingsDict& value);
QString normalize_word_index_alignment(const SettingsDict& value);
WordIndexVisualPreset word_index_visual_preset_for_color(const SettingsDict& color);
QString normalize_theme_mode(const SettingsDict& value);
QString normalize_hex_color(const SettingsDict& value, const QString& default_color);
QString normalize_search_url_prefix(const SettingsDict& value, const QString& default_prefix);
QString normalize_line_spacing_preset(const SettingsDict& value);
int normalize_word_index_top_margin(const SettingsDict& value);
// A non-empty family name, else `platform_default`.
QString normalize_font_family(const SettingsDict& value, const QString& platform_default);
// A whole number of points from 4 to 256 (12.0 counts as whole); anything else 12.
int normalize_font_size(const SettingsDict& value);
// The weight as a whole number, or none when the value is not a number.
std::optional<int> normalize_font_weight(const SettingsDict& value);
// Exactly two whole numbers above 0, else none.
std::optional<std::array<int, 2>> normalize_preview_split(const SettingsDict& value);
// An object whose "width" and "height" are whole numbers of at least 300 and 200, else none.
std::optional<QSize> normalize_window_size(const SettingsDict& value);

// Conversions between the dictionary's strings and Qt's.
QString json_text(const SettingsDict& value); // the string, or "" when not a string
SettingsDict to_json(const QString& text);

// Whether two settings values are the same JSON value: numbers by numeric value, arrays and
// objects element by element (objects regardless of key order).
bool same_json_value(const SettingsDict& a, const SettingsDict& b);

} // namespace kavrel
