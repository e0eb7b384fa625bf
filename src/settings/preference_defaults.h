// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The defaults of preferences whose consumers stand above the settings: the theme's custom
// colours and the reading speeds. The settings correct stored values against them, and the
// theme and the counters start from them.

namespace kavrel {

inline constexpr char DEFAULT_CUSTOM_BACKGROUND[] = "#202124";
inline constexpr char DEFAULT_CUSTOM_TEXT[] = "#f1f3f4";

// Words per minute.
inline constexpr int DEFAULT_TAMIL_READING_WPM = 150;
inline constexpr int DEFAULT_ENGLISH_READING_WPM = 250;

} // namespace kavrel
