// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/line_spacing.h"
#include "settings/preference_defaults.h"
#include "settings/preference_schema.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace kavrel {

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
    // The Tamil keyboard the writer picked (a layout ID, "builtin:ta-tamil99" for a built-in
    // one); empty: the one detected.
    QString tamil_keyboard;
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
    // The Tamil family drawn beside the Latin one; empty means the automatic match. A family not
    // installed, or one that covers no Tamil, is kept and ignored while it is so.
    QString tamil_font_family;
    int font_size = 12; // points
    // On the toolkit's scale (400 normal, 700 bold); none leaves the font its own weight.
    std::optional<int> font_weight;
    bool reopen_last_file_on_launch = true;
    // The preview divider's sizes as the splitter reports them; empty when there are none.
    // Reading only ever puts two sizes above 0 here.
    QList<int> markdown_preview_split;
    bool markdown_preview_visible = false;

    // Machine-local: the window uses these at start-up only.
    QString default_directory;        // as stored: "~" not expanded; empty means the default start folder
    std::optional<QSize> window_size; // none keeps the built-in size
    bool window_maximized = false;
    QString last_opened_file;

    bool operator==(const Preferences&) const = default;
};

} // namespace kavrel
