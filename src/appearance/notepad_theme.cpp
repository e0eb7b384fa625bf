// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: the theme (palette, menu and dialog style sheets, the dark-mode decision) and
// following the system's light or dark appearance.
#include "app/notepad.h"

#include "app/kavrel_application.h"
#include "appearance/style_sheets.h"
#include "appearance/theme.h"
#include "editor/code_editor.h"
#include "editor/line_number_area.h"
#include "ui/qt_prompts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>

namespace kavrel {

namespace {

QGuiApplication* gui_application()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// Passes the raw setting through to_json and normalize_theme_mode, so comparisons with literal
// names such as "follow_os" see the same form that resolve_theme_mode tests.
QString stored_mode(const QString& mode)
{
    return normalize_theme_mode(to_json(mode));
}

} // namespace

// Without a GUI application the answer is light. Otherwise os_appearance_is_dark takes the first
// answer available: the Qt 6.5+ colour scheme, then the palette KavrelApplication recorded at
// startup, then the current application palette.
bool Notepad::_is_os_dark_mode() const
{
    QGuiApplication* app = gui_application();
    if (!app)
        return false;
    std::optional<bool> scheme_is_dark;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // An undetermined scheme counts as light; palettes the program installed do not affect it.
    scheme_is_dark = QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
#endif
    // Only a KavrelApplication carries a startup palette. On any other application this stays
    // empty, and the fallback reads the current palette, which may already be one this program
    // installed.
    std::optional<QPalette> startup_palette;
    if (const auto* kavrel_app = qobject_cast<const KavrelApplication*>(app))
        startup_palette = kavrel_app->_kavrel_os_palette;
    return os_appearance_is_dark(scheme_is_dark, startup_palette, QGuiApplication::palette());
}

bool Notepad::_is_dark_mode_active() const
{
    // Only "follow_os" needs the system's answer; the other modes decide by themselves.
    const bool follows_os = stored_mode(_appearance_theme_mode) == QLatin1String("follow_os");
    // The raw mode is passed on as stored, because resolve_theme_mode normalises it again. The &&
    // short-circuits, so the system is never queried for dark, light or custom.
    return theme_mode_is_dark(_appearance_theme_mode, _appearance_custom_bg, follows_os && _is_os_dark_mode());
}

// The palette is built on a default QPalette() rather than the current one, so no colour from a
// previous theme survives. Roles make_theme_palette does not set come from Qt's default.
void Notepad::_apply_theme_preferences()
{
    const QString mode = stored_mode(_appearance_theme_mode);
    const ResolvedTheme theme =
        resolve_theme_mode(mode, mode == QLatin1String("follow_os") && _is_os_dark_mode());
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // With only a QGuiApplication there is no widget palette to set, so nothing changes, even
    // though the theme was resolved.
    if (!app)
        return;

    const ThemeColors colors = theme_colors(theme, _appearance_custom_bg, _appearance_custom_fg);
    QApplication::setPalette(make_theme_palette(colors, QPalette()));
    // The application style sheet is replaced only on platforms whose rules ask for it; elsewhere
    // any existing sheet stays untouched.
    if (_theme_platform_rules.menus_need_style_sheet)
        app->setStyleSheet(menu_stylesheet_for(colors));

    // The editor's viewport and line-number gutter are asked to repaint so they redraw with the
    // new palette.
    if (editor) {
        editor->viewport()->update();
        if (QWidget* gutter = editor->lineNumberAreaWidget())
            gutter->update();
    }
}

QString Notepad::_make_menu_stylesheet(const QColor& background, const QColor& hover_background, const QColor& border,
                                       const QColor& text, const QColor& selection_background,
                                       const QColor& selection_text)
{
    return make_menu_stylesheet(background, hover_background, border, text, selection_background, selection_text);
}

// When dialogs follow the system, darkness comes from the OS. Otherwise it comes from the
// installed palette's Window colour, which after _apply_theme_preferences is the program's own
// theme background.
QString Notepad::_make_dialog_stylesheet() const
{
    const bool follows_os = _theme_platform_rules.dialogs_follow_os_appearance;
    return make_dialog_stylesheet(
        dialog_is_dark(follows_os, follows_os && _is_os_dark_mode(), QGuiApplication::palette()));
}

// Fixed modes ignore system scheme changes; only "follow_os" re-applies the theme.
void Notepad::_on_os_color_scheme_changed()
{
    if (stored_mode(_appearance_theme_mode) == QLatin1String("follow_os"))
        _apply_theme_preferences();
}

void Notepad::_connect_theme_signals()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // UniqueConnection keeps repeated calls from connecting twice, which would apply the theme
    // twice per change. Before Qt 6.5 nothing is connected, so system changes are not followed
    // live.
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            &Notepad::_on_os_color_scheme_changed, Qt::UniqueConnection);
#endif
}

void Notepad::_connect_prompt_style_sheet()
{
    // Only a QtPrompts accepts a style-sheet provider; any other Prompts is left as it is.
    auto* qt_prompts = dynamic_cast<QtPrompts*>(_prompts.get());
    if (!qt_prompts)
        return;
    // The prompts may be shared beyond this window's life: once it is gone, plain boxes.
    qt_prompts->set_style_sheet_provider([window = QPointer<const Notepad>(this)] {
        // The QPointer becomes null once this Notepad is destroyed, so the provider returns an
        // empty sheet instead of touching a dead window.
        return window ? window->_make_dialog_stylesheet() : QString();
    });
}

} // namespace kavrel
