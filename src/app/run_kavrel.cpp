// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_kavrel.h"

#include "app/kavrel_application.h"
#include "app/notepad.h"
#include "app/startup.h"
#include "platform/platform_integration.h"

#include <memory>

namespace kavrel {

int run_kavrel(int argc, char** argv, NotepadEnvironment environment)
{
    apply_logging_rules_default();
    AppShellPlatform& platform = app_shell_platform();
    platform.set_app_user_model_id(QLatin1String(APP_USER_MODEL_ID));

    KavrelApplication app(argc, argv);
    platform.deliver_launch_events(app);
    const QIcon icon = platform.application_icon();
    if (!icon.isNull())
        app.setWindowIcon(icon);

    StartupArguments args = parse_startup_arguments(app.arguments().mid(1));
    if (!args.initial_file && app._pending_file_open)
        args.initial_file = *std::exchange(app._pending_file_open, std::nullopt);
    app.store_os_palette();

    // Owned here, so the window goes before the application object does.
    auto window = std::make_unique<Notepad>(args.initial_file, !args.new_window_empty, std::move(environment));
    if (window->startup_cancelled())
        return 0;
    app._main_window = window.get();
    if (!icon.isNull())
        window->setWindowIcon(icon);
    if (args.recovery_copy)
        window->open_handed_over_copy(*args.recovery_copy);
    window->show();
    return app.exec();
}

} // namespace kavrel
