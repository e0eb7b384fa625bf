// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace kavrel {

// How the platform's dialogs and menus take the program's theme.
struct ThemePlatformRules {
    // Dialogs follow the system's light or dark appearance even while the editor's theme is
    // forced (macOS).
    bool dialogs_follow_os_appearance = false;
    // The native menu bar and menus ignore the application palette, so the theme installs a
    // style sheet for them as well (Windows).
    bool menus_need_style_sheet = false;
};

// What start-up needs from the operating system. One implementation per platform, picked
// when the program is built; every call swallows its own failures.
class AppShellPlatform {
public:
    virtual ~AppShellPlatform() = default;

    // Windows: the identity under which the taskbar groups the program's windows.
    virtual void set_app_user_model_id(const QString& id) = 0;

    // macOS: lets an open-document request sent with the launch arrive before the window
    // is built. Elsewhere nothing.
    virtual void deliver_launch_events(QCoreApplication& app) = 0;

    // Windows: the program icon ("kavrel.ico" beside the data or the executable, else the
    // executable's own). A null icon where the platform has none to offer.
    virtual QIcon application_icon() = 0;

    // The editor font family used when the settings name none: "Segoe UI" on Windows,
    // ".AppleSystemUIFont" on macOS, the toolkit's default elsewhere.
    virtual QString default_font_family() = 0;

    // File › New Window: Control+Shift+N on macOS (where Ctrl is Command), Ctrl+Shift+N elsewhere.
    virtual QKeySequence new_window_shortcut() = 0;
    // File › Exit: Alt+F4 on Windows, the standard Quit key elsewhere.
    virtual QKeySequence quit_shortcut() = 0;

    // How dialogs and menus follow the theme here.
    virtual ThemePlatformRules theme_rules() = 0;

    // The status bar's font families for an application font of family `app_family`: that
    // family followed by a Tamil-capable one where the platform ships a known one ("Nirmala UI"
    // on Windows, "Tamil Sangam MN" on macOS). Empty where the status bar keeps its default font.
    virtual QStringList status_bar_font_families(const QString& app_family) = 0;
};

// Questions about the macOS App Sandbox. Outside it (and on every other platform) the
// answers are "not sandboxed" and the ordinary home folder.
class SandboxPlatform {
public:
    virtual ~SandboxPlatform() = default;
    virtual bool is_sandboxed() = 0;
    // The user's real home folder, not a container's.
    virtual QString real_home() = 0;
};

AppShellPlatform& app_shell_platform();
SandboxPlatform& sandbox_platform();

} // namespace kavrel
