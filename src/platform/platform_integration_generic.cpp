// SPDX-License-Identifier: GPL-3.0-or-later
// Desktops other than Windows and macOS: no package identity, no sandbox, the icon installed
// beside the program (or by the icon theme).
#include "platform/platform_integration.h"

#include "platform/absent_platform_answers.h"
#include "platform/app_id.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace kavrel {
namespace {

class GenericAppShell final : public AppShellPlatform {
public:
    void set_app_user_model_id(const QString&) override {}
    void deliver_launch_events(QCoreApplication&) override {}
    // The PNG sizes in <prefix>/share/icons/hicolor above the program's bin folder (an
    // installation anywhere, an unpacked package, the build tree), else the icon theme's. The
    // X11 window carries every size it is given, so the ones only a software centre needs stay out.
    QIcon application_icon() override
    {
        constexpr int largest_window_icon = 256;
        const QString id = app_id();
        const QDir hicolor(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
        QIcon icon;
        for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString png = hicolor.filePath(size + QStringLiteral("/apps/") + id + QStringLiteral(".png"));
            if (size.section(QLatin1Char('x'), 0, 0).toInt() <= largest_window_icon && QFileInfo(png).isFile())
                icon.addFile(png);
        }
        if (!icon.availableSizes().isEmpty())
            return icon;
        return QIcon::fromTheme(id);
    }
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
