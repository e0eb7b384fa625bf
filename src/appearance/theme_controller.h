// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/platform_integration.h"

#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>
#include <optional>

namespace kavrel {

class CodeEditor;
struct Preferences;

// The window's theme: the stored colour mode ("follow_os", "dark", "light", "custom") and the
// custom colours, the dark-mode decision, the application palette (and the menus' style sheet
// where the platform needs one), the style sheet of dialogs, and following the system's switch
// between light and dark.
class ThemeController : public QObject {
    Q_OBJECT

public:
    // `startup_palette` gives the system's palette as taken before any theme was applied, or
    // none where the application kept no snapshot.
    ThemeController(CodeEditor* editor, std::function<std::optional<QPalette>()> startup_palette,
                    QObject* parent = nullptr);

    // Corrects and stores the three appearance settings, then applies the theme.
    void apply_preferences(const Preferences& preferences);
    void store_preferences(Preferences& preferences) const;

    // The dark-mode decision: whether the editor shows a dark palette for the stored mode.
    bool _is_dark_mode_active() const;
    // Whether the system shows a dark appearance: the toolkit's colour scheme where this Qt
    // reports one, else the palette taken at start-up, else the current palette. Light
    // without an application object.
    bool _is_os_dark_mode() const;
    // Installs the application palette for the stored mode (and, where the platform's menus
    // need it, their style sheet), then repaints the editor. Does nothing without an
    // application object.
    void _apply_theme_preferences();
    // The style sheet for a dialog built now; the dialog keeps it when the theme changes later.
    QString _make_dialog_stylesheet() const;
    // Follows the system's new appearance when the stored mode is "follow_os".
    void _on_os_color_scheme_changed();

    const QString& theme_mode() const { return _appearance_theme_mode; }
    // How dialogs and menus follow the theme on this platform; tests put another platform's here.
    const ThemePlatformRules& platform_rules() const { return _theme_platform_rules; }
    void set_platform_rules(const ThemePlatformRules& rules) { _theme_platform_rules = rules; }

private:
    CodeEditor* _editor;
    std::function<std::optional<QPalette>()> _startup_palette;
    QString _appearance_theme_mode;
    QString _appearance_custom_bg;
    QString _appearance_custom_fg;
    ThemePlatformRules _theme_platform_rules = app_shell_platform().theme_rules();
};

} // namespace kavrel
