// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/theme_controller.h"

#include "appearance/style_sheets.h"
#include "appearance/theme.h"
#include "editor/code_editor.h"
#include "editor/line_number_area.h"
#include "settings/preference_schema.h"
#include "settings/preferences.h"
#include "settings/settings_json.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>

namespace kavrel {
namespace {

// Null both when no application object exists and when the instance is only a QCoreApplication,
// because qobject_cast yields null for a type that does not match; _is_os_dark_mode reads null as
// light.
QGuiApplication* gui_application()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// The mode in its normalised form, so that comparing it with "follow_os" agrees with how
// resolve_theme_mode and theme_mode_is_dark read the same string.
QString stored_mode(const QString& mode)
{
    return normalize_theme_mode(to_json(mode));
}

} // namespace

ThemeController::ThemeController(CodeEditor* editor, std::function<std::optional<QPalette>()> startup_palette,
                                 QObject* parent)
    : QObject(parent)
    , _editor(editor)
    , _startup_palette(std::move(startup_palette))
{
    // The fields start from the Preferences defaults, so store_preferences called before the first
    // apply_preferences writes those defaults back.
    const Preferences defaults;
    _appearance_theme_mode = defaults.appearance_theme_mode;
    _appearance_custom_bg = defaults.appearance_custom_bg;
    _appearance_custom_fg = defaults.appearance_custom_fg;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // The system's switch between light and dark, where this Qt reports it.
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            &ThemeController::_on_os_color_scheme_changed, Qt::UniqueConnection);
#endif
}

void ThemeController::apply_preferences(const Preferences& p)
{
    // The strings are kept exactly as passed in; each reader normalises them when it uses them
    // (stored_mode, theme_colors), so an unknown mode acts as "follow_os".
    _appearance_theme_mode = p.appearance_theme_mode;
    _appearance_custom_bg = p.appearance_custom_bg;
    _appearance_custom_fg = p.appearance_custom_fg;
    _apply_theme_preferences();
}

void ThemeController::store_preferences(Preferences& p) const
{
    p.appearance_theme_mode = _appearance_theme_mode;
    p.appearance_custom_bg = _appearance_custom_bg;
    p.appearance_custom_fg = _appearance_custom_fg;
}

bool ThemeController::_is_os_dark_mode() const
{
    if (!gui_application())
        return false;
    // Left empty on Qt older than 6.5, where os_appearance_is_dark falls back to the start-up
    // palette and then the current one.
    std::optional<bool> scheme_is_dark;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // An undetermined scheme counts as light; palettes the program installed do not affect it.
    scheme_is_dark = QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#endif
    // An empty callback means no start-up snapshot, so the palette in force now decides.
    const std::optional<QPalette> startup_palette = _startup_palette ? _startup_palette() : std::nullopt;
    return os_appearance_is_dark(scheme_is_dark, startup_palette, QGuiApplication::palette());
}

bool ThemeController::_is_dark_mode_active() const
{
    // Only "follow_os" needs the system's answer; the other modes decide by themselves.
    const bool follows_os = stored_mode(_appearance_theme_mode) == QLatin1String("follow_os");
    return theme_mode_is_dark(_appearance_theme_mode, _appearance_custom_bg, follows_os && _is_os_dark_mode());
}

void ThemeController::_apply_theme_preferences()
{
    const QString mode = stored_mode(_appearance_theme_mode);
    // For example, "dark" resolves to Dark without asking the system, while "follow_os" on a dark
    // system resolves to Dark too.
    const ResolvedTheme theme = resolve_theme_mode(mode, mode == QLatin1String("follow_os") && _is_os_dark_mode());
    // Palettes and style sheets need a widget QApplication; under a plain QGuiApplication or
    // QCoreApplication, nothing is installed.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;

    const ThemeColors colors = theme_colors(theme, _appearance_custom_bg, _appearance_custom_fg);
    // Roles the theme does not set carry over from the current application palette, because
    // QPalette() starts as a copy of it.
    QApplication::setPalette(make_theme_palette(colors, QPalette()));
    // setStyleSheet replaces the application's whole style sheet, not just the menus' part of it.
    if (_theme_platform_rules.menus_need_style_sheet)
        app->setStyleSheet(menu_stylesheet_for(colors));

    // The viewport and the line-number gutter are repainted by hand so that their own painting
    // picks up the new colours; a null _editor is skipped.
    if (_editor) {
        _editor->viewport()->update();
        if (QWidget* gutter = _editor->lineNumberAreaWidget())
            gutter->update();
    }
}

QString ThemeController::_make_dialog_stylesheet() const
{
    // When dialogs do not follow the system, the palette installed last by
    // _apply_theme_preferences decides through its Window colour.
    const bool follows_os = _theme_platform_rules.dialogs_follow_os_appearance;
    return make_dialog_stylesheet(
        dialog_is_dark(follows_os, follows_os && _is_os_dark_mode(), QGuiApplication::palette()));
}

void ThemeController::_on_os_color_scheme_changed()
{
    // The other modes ignore a system switch, so the palette is not reinstalled for them. The
    // signal is connected only on Qt 6.5 and later.
    if (stored_mode(_appearance_theme_mode) == QLatin1String("follow_os"))
        _apply_theme_preferences();
}

} // namespace kavrel
