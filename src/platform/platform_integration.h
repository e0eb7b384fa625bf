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
    // Detects the sandbox; documents/sandbox_access.h asks once per process and keeps the answer.
    virtual bool is_sandboxed() = 0;
    // The user's real home folder, not a container's.
    virtual QString real_home() = 0;
};

// Windows: whether this copy is a Store (MSIX) install, and the user's "Open With" entries
// for .txt, .md and .markdown. Off Windows every answer is empty, zero or false.
class PackageIdentityPlatform {
public:
    virtual ~PackageIdentityPlatform() = default;
    // The package full name; empty for a direct download.
    virtual QString package_full_name() = 0;
    // The package's application user model ID; empty when unpackaged.
    virtual QString package_aumid() = 0;
    bool is_packaged() { return !package_full_name().isEmpty(); }
    // Removes the "Open With" values that name one of the program's ProgIDs while that ProgID
    // has no open command, then the ProgID's emptied key chain; tells the shell when a value
    // went. The number of values removed.
    virtual int repair_orphaned_associations() = 0;
    // Opens the Windows Default apps page, on this application's entry when packaged.
    virtual bool open_default_apps_settings() = 0;
};

// The uniform type identifier of Markdown files.
inline constexpr char _MACOS_MARKDOWN_UTI[] = "net.daringfireball.markdown";

// macOS: the default application of a content type through Launch Services. Off macOS every
// answer is empty or false.
class DefaultHandlerPlatform {
public:
    virtual ~DefaultHandlerPlatform() = default;
    // The running bundle's identifier; empty outside a built application bundle.
    virtual QString bundle_identifier() = 0;
    // The bundle identifier of the default handler of `type`; empty when there is none.
    virtual QString default_handler(const QString& type) = 0;
    // Makes `bundle_id` the default handler of `type`; false when refused or impossible.
    virtual bool set_default_handler(const QString& type, const QString& bundle_id) = 0;
    // Whether this bundle is the default handler of Markdown files (identifiers compared
    // ignoring letter case); false without a bundle identifier.
    bool _macos_markdown_is_default()
    {
        const QString bundle = bundle_identifier();
        return !bundle.isEmpty()
            && default_handler(QString::fromLatin1(_MACOS_MARKDOWN_UTI)).compare(bundle, Qt::CaseInsensitive) == 0;
    }
};

AppShellPlatform& app_shell_platform();
SandboxPlatform& sandbox_platform();
PackageIdentityPlatform& package_identity_platform();
DefaultHandlerPlatform& default_handler_platform();

} // namespace kavrel
