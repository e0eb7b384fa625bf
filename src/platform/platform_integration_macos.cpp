// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform_integration.h"

#include "platform/absent_platform_answers.h"
#include "platform/macos_launch_services.h"

#include <QCoreApplication>
#include <QDir>

#include <optional>
#include <vector>

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

namespace kavrel {
namespace {

class MacAppShell final : public AppShellPlatform {
public:
    void set_app_user_model_id(const QString&) override {}
    // The open-document Apple event that came with the launch is queued by now; processing
    // it lets KavrelApplication store it before the window exists.
    void deliver_launch_events(QCoreApplication& app) override { app.processEvents(); }
    QIcon application_icon() override { return {}; }
    QString default_font_family() override { return QStringLiteral(".AppleSystemUIFont"); }
    ThemePlatformRules theme_rules() override
    {
        ThemePlatformRules rules;
        rules.dialogs_follow_os_appearance = true;
        return rules;
    }
    QKeySequence new_window_shortcut() override { return QKeySequence(QStringLiteral("Meta+Shift+N")); }
    QKeySequence quit_shortcut() override { return QKeySequence(QKeySequence::Quit); }
    QStringList status_bar_font_families(const QString& app_family) override
    {
        return {app_family, QStringLiteral("Tamil Sangam MN")};
    }
};

class MacSandbox final : public SandboxPlatform {
public:
    // Asked once per process (documents/sandbox_access.cpp keeps the answer).
    bool is_sandboxed() override
    {
        using sandbox_check_fn = int (*)(pid_t, const char*, int, ...);
        if (void* lib = dlopen("/usr/lib/system/libsystem_sandbox.dylib", RTLD_LAZY | RTLD_LOCAL)) {
            const auto check = reinterpret_cast<sandbox_check_fn>(dlsym(lib, "sandbox_check"));
            const std::optional<bool> answer = check ? std::optional(check(getpid(), nullptr, 0) != 0) : std::nullopt;
            dlclose(lib);
            if (answer)
                return *answer;
        }
        // Present when started from a terminal, absent when started from Finder: a fallback only.
        return !qEnvironmentVariableIsEmpty("APP_SANDBOX_CONTAINER_ID");
    }

    // The user database's home for this user: the real home even inside the sandbox, where
    // the environment's home is the container.
    QString real_home() override
    {
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size_t(size > 0 ? size : 16384));
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
            && *found->pw_dir)
            return QString::fromUtf8(found->pw_dir);
        return QDir::homePath();
    }
};

} // namespace

AppShellPlatform& app_shell_platform()
{
    static MacAppShell instance;
    return instance;
}

SandboxPlatform& sandbox_platform()
{
    static MacSandbox instance;
    return instance;
}

PackageIdentityPlatform& package_identity_platform()
{
    static NoPackageIdentity instance;
    return instance;
}

DefaultHandlerPlatform& default_handler_platform()
{
    static MacosDefaultHandler instance([] { return sandbox_platform().is_sandboxed(); });
    return instance;
}

} // namespace kavrel
