// SPDX-License-Identifier: GPL-3.0-or-later
// Desktops other than Windows and macOS: no package identity, no sandbox, Qt's default icon.
#include "platform/platform_integration.h"

#include "platform/absent_platform_answers.h"

#include <QDir>
#include <QFontDatabase>

namespace kavrel {
namespace {

class GenericAppShell final : public AppShellPlatform {
public:
    void set_app_user_model_id(const QString&) override {}
    void deliver_launch_events(QCoreApplication&) override {}
    QIcon application_icon() override { return {}; }
    QString default_font_family() override { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }
    ThemePlatformRules theme_rules() override { return {}; }
    QStringList status_bar_font_families(const QString&) override { return {}; }
    QKeySequence new_window_shortcut() override { return QKeySequence(QStringLiteral("Ctrl+Shift+N")); }
    QKeySequence quit_shortcut() override { return QKeySequence(QKeySequence::Quit); }
};

class NoSandbox final : public SandboxPlatform {
public:
    bool is_sandboxed() override { return false; }
    QString real_home() override { return QDir::homePath(); }
};

} // namespace

AppShellPlatform& app_shell_platform()
{
    static GenericAppShell instance;
    return instance;
}

SandboxPlatform& sandbox_platform()
{
    static NoSandbox instance;
    return instance;
}

PackageIdentityPlatform& package_identity_platform()
{
    static NoPackageIdentity instance;
    return instance;
}

DefaultHandlerPlatform& default_handler_platform()
{
    static NoDefaultHandler instance;
    return instance;
}

} // namespace kavrel
