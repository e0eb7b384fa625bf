// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/theme.h"

#include "settings/preference_schema.h"
#include "settings/settings_json.h"

#include <array>

namespace kavrel {

namespace {

QColor hex(const char* name)
{
    return QColor(QLatin1String(name));
}

// Fixed colours of the built-in dark theme; placeholder and alternate_background are added
// afterwards by theme_colors, as for every theme.
ThemeColors dark_colors()
{
    ThemeColors c;
    c.background = hex("#1e1f22");
    c.text = hex("#f1f3f4");
    c.button = hex("#2d2f33");
    c.highlight = hex("#3574f0");
    c.tooltip_background = hex("#3c3f41");
    c.tooltip_text = hex("#e8eaed");
    c.link = hex("#589df6");
    c.mid = hex("#555759");
    c.midlight = hex("#4a4c4e");
    c.light = hex("#545659");
    c.dark = hex("#2b2d2f");
    c.shadow = hex("#0d0d0d");
    return c;
}

// Fixed colours of the built-in light theme, completed by theme_colors like the dark set.
ThemeColors light_colors()
{
    ThemeColors c;
    c.background = hex("#ffffff");
    c.text = hex("#1f1f1f");
    c.button = hex("#e0e0e0");
    c.highlight = hex("#0078d4");
    c.tooltip_background = hex("#fffdd0");
    c.tooltip_text = hex("#1f1f1f");
    c.link = hex("#0066cc");
    c.mid = hex("#a0a0a0");
    c.midlight = hex("#d0d0d0");
    c.light = hex("#f8f8f8");
    c.dark = hex("#989898");
    c.shadow = hex("#696969");
    return c;
}

// The shades around a custom background go away from it: lighter on a dark background,
// darker on a light one, so buttons and borders stay visible either way. Highlight and link
// colours are those of the built-in theme of the same darkness.
ThemeColors custom_colors(const QString& background, const QString& text)
{
    // Each stored string goes through to_json and normalize_hex_color, with the matching
    // DEFAULT_CUSTOM_* constant as the fallback argument.
    const QColor bg(normalize_hex_color(to_json(background), QString::fromLatin1(DEFAULT_CUSTOM_BACKGROUND)));
    const QColor fg(normalize_hex_color(to_json(text), QString::fromLatin1(DEFAULT_CUSTOM_TEXT)));
    ThemeColors c;
    c.background = bg;
    c.text = fg;
    c.tooltip_text = fg;
    // QColor::lighter(f) multiplies the HSV value by f/100, e.g. #202020 (value 32) with
    // lighter(130) gives 41, about #292929.
    if (is_dark_color(bg)) {
        c.button = bg.lighter(130);
        c.highlight = hex("#3574f0");
        c.tooltip_background = bg.lighter(140);
        c.link = hex("#589df6");
        c.mid = bg.lighter(160);
        c.midlight = bg.lighter(145);
        c.light = bg.lighter(155);
        c.dark = bg.lighter(120);
        // The shadow is darker than the background even on a dark one, so it still reads as a
        // shadow.
        c.shadow = bg.darker(180);
    } else {
        // darker(f) divides the HSV value by f/100, e.g. white (value 255) with darker(110) gives
        // 231, #e7e7e7.
        c.button = bg.darker(110);
        c.highlight = hex("#0078d4");
        c.tooltip_background = bg.darker(108);
        c.link = hex("#0066cc");
        c.mid = bg.darker(125);
        c.midlight = bg.darker(112);
        c.light = bg.lighter(110);
        c.dark = bg.darker(115);
        c.shadow = bg.darker(150);
    }
    return c;
}

} // namespace

QColor color_sample_text(const QColor& background)
{
    // QColor::lightness() is HSL lightness, 0 to 255. For #ffcc00 it is (255 + 0) / 2 = 127, not
    // above 140, so the text is white; #e0e0e0 (224) gets black.
    return background.lightness() > 140 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

// Any normalised mode other than dark, light or custom, including "follow_os", falls through to
// `os_dark`.
ResolvedTheme resolve_theme_mode(const QString& mode, bool os_dark)
{
    const QString normalised = normalize_theme_mode(to_json(mode));
    if (normalised == QLatin1String("dark"))
        return ResolvedTheme::Dark;
    if (normalised == QLatin1String("light"))
        return ResolvedTheme::Light;
    if (normalised == QLatin1String("custom"))
        return ResolvedTheme::Custom;
    return os_dark ? ResolvedTheme::Dark : ResolvedTheme::Light;
}

bool theme_mode_is_dark(const QString& mode, const QString& custom_background, bool os_dark)
{
    switch (resolve_theme_mode(mode, os_dark)) {
    case ResolvedTheme::Dark:
        return true;
    case ResolvedTheme::Light:
        return false;
    case ResolvedTheme::Custom:
        break;
    }
    // For a custom theme the normalised custom background alone decides; the text colour is not
    // consulted.
    return is_dark_color(theme_colors(ResolvedTheme::Custom, custom_background).background);
}

// An answer from the colour scheme wins, even when it is false. Without one, the startup palette's
// Window colour is used, and only without that the current palette's.
bool os_appearance_is_dark(std::optional<bool> scheme_is_dark, const std::optional<QPalette>& startup_palette,
                           const QPalette& current_palette)
{
    if (scheme_is_dark)
        return *scheme_is_dark;
    if (startup_palette)
        return is_dark_color(startup_palette->color(QPalette::Window));
    return is_dark_color(current_palette.color(QPalette::Window));
}

ThemeColors theme_colors(ResolvedTheme theme, const QString& custom_background, const QString& custom_text)
{
    ThemeColors c;
    switch (theme) {
    case ResolvedTheme::Dark:
        c = dark_colors();
        break;
    case ResolvedTheme::Light:
        c = light_colors();
        break;
    case ResolvedTheme::Custom:
        c = custom_colors(custom_background, custom_text);
        break;
    }
    // The placeholder grey is the same in every theme. The alternate background moves away from
    // the background: white with darker(104) gives 255 * 100 / 104 = 245, #f5f5f5.
    c.placeholder = hex("#888888");
    c.alternate_background = is_dark_color(c.background) ? c.background.lighter(118) : c.background.darker(104);
    return c;
}

// Roles not listed keep `base`'s colours. HighlightedText is always white, and visited links are
// the link colour darkened by 120.
QPalette make_theme_palette(const ThemeColors& colors, QPalette base)
{
    const std::array<std::pair<QPalette::ColorRole, QColor>, 20> roles{{
        {QPalette::Window, colors.background},
        {QPalette::WindowText, colors.text},
        {QPalette::Base, colors.background},
        {QPalette::AlternateBase, colors.alternate_background},
        {QPalette::Text, colors.text},
        {QPalette::BrightText, colors.text},
        {QPalette::PlaceholderText, colors.placeholder},
        {QPalette::Button, colors.button},
        {QPalette::ButtonText, colors.text},
        {QPalette::Highlight, colors.highlight},
        {QPalette::HighlightedText, hex("#ffffff")},
        {QPalette::ToolTipBase, colors.tooltip_background},
        {QPalette::ToolTipText, colors.tooltip_text},
        {QPalette::Link, colors.link},
        {QPalette::LinkVisited, colors.link.darker(120)},
        {QPalette::Mid, colors.mid},
        {QPalette::Midlight, colors.midlight},
        {QPalette::Light, colors.light},
        {QPalette::Dark, colors.dark},
        {QPalette::Shadow, colors.shadow},
    }};
    // The same colour goes into Active, Inactive and Disabled, so the palette draws disabled
    // widgets no differently from enabled ones.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto& [role, color] : roles)
            base.setColor(group, role, color);
    }
    return base;
}

bool dialog_is_dark(bool follows_os, bool os_dark, const QPalette& installed_palette)
{
    // When dialogs do not follow the system, the installed palette's window colour decides.
    return follows_os ? os_dark : is_dark_color(installed_palette.color(QPalette::Window));
}

} // namespace kavrel
