// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_kavrel.h"

#include "app/kavrel_application.h"
#include "app/notepad.h"
#include "app/startup.h"
#include "documents/background_load.h"
#include "documents/sandbox_access.h"
#include "platform/app_id.h"
#include "platform/large_allocations.h"
#include "platform/platform_integration.h"

#include <QDir>

#include <memory>

namespace kavrel {

int run_kavrel(int argc, char** argv, NotepadEnvironment environment)
{
    apply_logging_rules_default();
    return_large_allocations_to_system();

    // A large file named on the command line starts loading first of all, so that its reading
    // and decoding overlap the start of the toolkit and the building of the window.
    if (!environment.initial_load) {
        QStringList early_arguments;
        for (int i = 1; i < argc; ++i)
            early_arguments << QString::fromLocal8Bit(argv[i]);
        if (const std::optional<QString> file = parse_startup_arguments(early_arguments).initial_file) {
            const QString home = environment.home_dir.isEmpty() ? QDir::homePath() : environment.home_dir;
            environment.initial_load =
                BackgroundLoad::start_if_large({*file, home, QDir::currentPath(), _macos_is_sandboxed()});
        }
    }
    AppShellPlatform& platform = app_shell_platform();
    platform.set_app_user_model_id(QLatin1String(APP_USER_MODEL_ID));

    KavrelApplication app(argc, argv);
    // Desktops match the windows to the installed desktop entry (and its icon) by this name.
    QGuiApplication::setDesktopFileName(app_id());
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
