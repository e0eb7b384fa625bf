// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

// The line-spacing presets and the side-margin choices, as the settings store them and the
// View menu offers them.

namespace kavrel {

struct LineSpacingPreset {
    const char* key;   // what the "line_spacing_preset" setting stores
    int percent;       // line pitch in percent of the natural line height
    const char* label; // menu entry and status-bar name
};

inline constexpr std::array<LineSpacingPreset, 5> LINE_SPACING_PRESETS{{
    {"condensed", 75, "Condensed"},
    {"single_line", 100, "Single Line"},
    {"one_half_lines", 150, "1.5 Lines"},
    {"double", 200, "Double"},
    {"triple", 300, "Triple"},
}};

inline constexpr const char* DEFAULT_LINE_SPACING_PRESET = "single_line";

// Trimmed, lower-cased, every white-space character turned into "_"; one of the five preset
// keys, anything else gives "single_line". "One Half Lines" becomes "one_half_lines".
QString normalize_line_spacing_preset(const QString& value);

// The percentage of the normalised preset.
int line_spacing_percent_for_preset(const QString& preset);

// The menu and status name of the normalised preset ("Double" for "double").
QString line_spacing_preset_label(const QString& preset);

// Whole-number line spacing for the editor: a fraction is cut off, the result kept within
// 50..300; a value that is no number gives 100.
int whole_line_spacing_percent(double percent);

// The side-margin choices of the Margins menu; 0 means no margin.
inline constexpr std::array<int, 6> TEXT_MARGIN_CHOICES{{0, 5, 10, 15, 20, 25}};

// Whole-number margin percentage (a fraction is cut off); anything but one of
// TEXT_MARGIN_CHOICES, and a value that is no number, gives 0.
int normalize_text_margin_percent(double percent);

} // namespace kavrel
