// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform_integration.h"

#include "platform/absent_platform_answers.h"
#include "platform/default_apps_settings.h"
#include "platform/windows_shell_api.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include <shobjidl.h>
#include <windows.h>

namespace kavrel {
namespace {

class WindowsAppShell final : public AppShellPlatform {
public:
    // The Win32 call takes a UTF-16 string, hence the wide copy; its HRESULT is dropped, as the
    // base class asks each call to swallow its own failures.
    void set_app_user_model_id(const QString& id) override
    {
        const std::wstring wide = id.toStdWString();
        SetCurrentProcessExplicitAppUserModelID(wide.c_str());
    }

    // No launch event needs pumping before the window exists here.
    void deliver_launch_events(QCoreApplication&) override {}

    QIcon application_icon() override
    {
        // canonicalFilePath resolves links, so the second candidate is the folder of the real
        // executable, which can differ from applicationDirPath.
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        // Order of preference: the data folder beside the started executable, then the icon beside
        // the resolved executable, then the icon resources of the executable itself.
        const QStringList candidates = {
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/kavrel.ico")),
            QFileInfo(exe).dir().filePath(QStringLiteral("kavrel.ico")),
            exe,
        };
        for (const QString& path : candidates) {
            if (!QFileInfo::exists(path))
                continue;
            QIcon icon(path);
            // A file that exists but yields no sizes (not an icon, or an executable without icon
            // resources) falls through to the next candidate; when none works the result is a null
            // icon.
            if (!icon.isNull() && !icon.availableSizes().isEmpty())
                return icon;
        }
        return {};
    }

    QString default_font_family() override { return QStringLiteral("Segoe UI"); }
    ThemePlatformRules theme_rules() override
    {
        ThemePlatformRules rules;
        // The native menus ignore the palette, so the theme must style them through a style sheet
        // here.
        rules.menus_need_style_sheet = true;
        return rules;
    }
    QKeySequence new_window_shortcut() override { return QKeySequence(QStringLiteral("Ctrl+Shift+N")); }
    QKeySequence quit_shortcut() override { return QKeySequence(QStringLiteral("Alt+F4")); }
    QStringList status_bar_font_families(const QString& app_family) override
    {
        return {app_family, QStringLiteral("Nirmala UI")};
    }
};

// Windows has no sandbox: the answer is fixed and the home folder is the ordinary one.
class NoSandbox final : public SandboxPlatform {
public:
    bool is_sandboxed() override { return false; }
    QString real_home() override { return QDir::homePath(); }
};

namespace assoc = windows_associations;

// The package identity questions, each asked of Windows once per process.
assoc::PackageIdentityCache _win_package_identity_cache;

class WindowsPackageIdentity final : public PackageIdentityPlatform {
public:
    QString package_full_name() override
    {
        // The answer is kept in the cache under the key "full_name"; the lambda is what asks
        // Windows, through the AppModel call named in the string.
        return QString::fromStdWString(_win_package_identity_cache.value(
            "full_name", [] { return assoc::appmodel_string("GetCurrentPackageFullName"); }));
    }

    QString package_aumid() override
    {
        return QString::fromStdWString(_win_package_identity_cache.value(
            "aumid", [] { return assoc::appmodel_string("GetCurrentApplicationUserModelId"); }));
    }

    // The registry object is built inside the try, so a failure while constructing it is caught as
    // well as one during the repair.
    int repair_orphaned_associations() override
    {
        try {
            assoc::Win32UserRegistry registry;
            return assoc::_win_repair_orphaned_associations(registry, assoc::_win_notify_shell_assoc_changed);
        } catch (...) {
            // Any exception becomes 0, the same answer as "nothing removed", so a caller cannot
            // tell a failure from having nothing to repair.
            return 0;
        }
    }

    bool open_default_apps_settings() override
    {
        // package_aumid goes through the same cache and is empty when unpackaged; the page is
        // opened through QDesktopServices by the opener passed in.
        return _win_open_default_apps_settings(package_aumid(),
                                               [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    }
};

} // namespace

// Each accessor builds its object on first call and hands back the same reference for the rest of
// the process.
AppShellPlatform& app_shell_platform()
{
    static WindowsAppShell instance;
    return instance;
}

SandboxPlatform& sandbox_platform()
{
    static NoSandbox instance;
    return instance;
}

PackageIdentityPlatform& package_identity_platform()
{
    static WindowsPackageIdentity instance;
    return instance;
}

// Windows has no Launch Services, so the default-handler questions get the empty answers.
DefaultHandlerPlatform& default_handler_platform()
{
    static NoDefaultHandler instance;
    return instance;
}

} // namespace kavrel
