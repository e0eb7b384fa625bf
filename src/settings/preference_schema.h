// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/preference_defaults.h"
#include "settings/settings_dict.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kavrel {

inline constexpr char DEFAULT_GOOGLE_SEARCH_URL_PREFIX[] = "https://www.google.com/search?q=";
inline constexpr char DEFAULT_SORKUVAI_SEARCH_URL_PREFIX[] = "https://sorkuvai.com/?q=";

inline constexpr std::array<int, 5> AUTOSAVE_INTERVALS{0, 2, 5, 15, 30};
inline constexpr std::array<int, 8> READING_SPEEDS{50, 100, 150, 200, 250, 300, 350, 400};

// The window's built-in size, and the smallest size a settings file may give it.
inline constexpr QSize DEFAULT_WINDOW_SIZE{1000, 650};
inline constexpr QSize MINIMUM_STORED_WINDOW_SIZE{300, 200};

// The five default opacities (0-255) that go with an overlay colour.
struct WordIndexVisualPreset {
    int backdrop_dark;
    int backdrop_light;
    int text;
    int halo_dark;
    int halo_light;
    bool operator==(const WordIndexVisualPreset&) const = default;
};

// The overlay colour a window starts with, and that colour's preset.
inline constexpr char DEFAULT_WORD_INDEX_COLOR[] = "white";
inline constexpr WordIndexVisualPreset DEFAULT_WORD_INDEX_OPACITIES{78, 70, 255, 230, 245};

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
// The overlay colour names, in the order they are offered ("white" first).
QStringList word_index_color_names();
// The overlay label alignments, in the order they are offered: "left", "center", "right".
QStringList word_index_alignment_names();
// The theme modes, in the order they are offered: "follow_os", "dark", "light", "custom".
QStringList theme_mode_names();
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
// The object a window stores for its size: a width or height of 0 or less (or no size at all)
// takes the built-in one, then each is raised to at least 300 and 200.
SettingsDict window_size_json(const std::optional<QSize>& size);

// Conversions between the dictionary's strings and Qt's.
QString json_text(const SettingsDict& value); // the string, or "" when not a string
SettingsDict to_json(const QString& text);

// Whether two settings values are the same JSON value: numbers by numeric value, arrays and
// objects element by element (objects regardless of key order).
bool same_json_value(const SettingsDict& a, const SettingsDict& b);

} // namespace kavrel
