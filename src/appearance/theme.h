// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/preference_defaults.h"
#include "ui/dark_color.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

namespace kavrel {

// The text colour of a colour sample shown on `background`: black when its lightness is above
// 140, white otherwise. The bar sits higher than the dark-mode line, so mid greys get white.
QColor color_sample_text(const QColor& background);

// What a stored theme mode comes to once the system's appearance is known.
enum class ResolvedTheme { Dark, Light, Custom };

// Normalises `mode` ("follow_os", "dark", "light", "custom"; anything else is "follow_os")
// and resolves "follow_os" to Dark or Light by `os_dark`.
ResolvedTheme resolve_theme_mode(const QString& mode, bool os_dark);

// The dark-mode decision for a stored mode: "dark" is dark, "light" is light, "custom" is
// dark when the custom background (normalised, default "#202124") is, and "follow_os" is
// whatever the system shows.
bool theme_mode_is_dark(const QString& mode, const QString& custom_background, bool os_dark);

// The system's appearance from the best answer available: the toolkit's own colour scheme
// when it can report one (`scheme_is_dark`, none where the toolkit has no such query), else
// the palette taken at start-up, else the palette in force now.
bool os_appearance_is_dark(std::optional<bool> scheme_is_dark, const std::optional<QPalette>& startup_palette,
                           const QPalette& current_palette);

// Every colour a theme puts into the palette.
struct ThemeColors {
    QColor background;
    QColor text;
    QColor button;
    QColor highlight;
    QColor tooltip_background;
    QColor tooltip_text;
    QColor link;
    QColor mid;
    QColor midlight;
    QColor light;
    QColor dark;
    QColor shadow;
    QColor placeholder;
    QColor alternate_background;
};

// The colours of a resolved theme. For Custom the two stored colours are normalised first
// (anything but "#" and six hexadecimal digits gives its default) and the rest is derived
// from the background, lighter when it is dark and darker when it is light; the other themes
// ignore them.
ThemeColors theme_colors(ResolvedTheme theme,
                         const QString& custom_background = QString::fromLatin1(DEFAULT_CUSTOM_BACKGROUND),
                         const QString& custom_text = QString::fromLatin1(DEFAULT_CUSTOM_TEXT));

// `base` with every theme role set to the theme's colour in the active, inactive and
// disabled groups alike. The window passes a fresh QPalette(), which starts as a copy of
// the application palette.
QPalette make_theme_palette(const ThemeColors& colors, QPalette base);

// Whether a dialog built now should be dark: with `follows_os` the system's appearance
// decides, otherwise the Window colour of the installed palette.
bool dialog_is_dark(bool follows_os, bool os_dark, const QPalette& installed_palette);

} // namespace kavrel
