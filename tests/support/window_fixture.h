// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/notepad.h"
#include "support/notepad_probe.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace kavrel::test {

// The environment of a window whose home folder is `home`; its settings file lives beside a
// program folder "program" inside that home, which is made here.
NotepadEnvironment home_environment(const QString& home, std::shared_ptr<Prompts> prompts,
                                    std::shared_ptr<Desktop> desktop);

// A main window in a temporary home, with scripted prompts and a recording desktop.
// Construct it inside a test function; check `prompts->verdict()` before it goes away.
struct WindowFixture {
    explicit WindowFixture(std::optional<QString> initial_file = std::nullopt, bool restore_last_session = true,
                           std::function<void(ScriptedPrompts&)> before_construction = {})
        : prompts(std::make_shared<ScriptedPrompts>()), desktop(std::make_shared<RecordingDesktop>())
    {
        if (before_construction)
            before_construction(*prompts);
        open_window(std::move(initial_file), restore_last_session);
    }

    // The settings file the window finds at start-up.
    struct Settings {
        QByteArray json;
    };
    explicit WindowFixture(const Settings& settings, std::function<void(ScriptedPrompts&)> before_construction = {},
                           std::optional<QString> initial_file = std::nullopt, bool restore_last_session = true)
        : prompts(std::make_shared<ScriptedPrompts>()), desktop(std::make_shared<RecordingDesktop>())
    {
        write_file(QStringLiteral("program/settings.json"), settings.json);
        if (before_construction)
            before_construction(*prompts);
        open_window(std::move(initial_file), restore_last_session);
    }

    // The window's settings file (beside the program, inside the temporary home).
    QString settings_path() const { return home.filePath(QStringLiteral("program/settings.json")); }

    // A file in the temporary home holding `bytes`; returns its path.
    QString write_file(const QString& name, const QByteArray& bytes) const;

    QTemporaryDir home;
    std::shared_ptr<ScriptedPrompts> prompts;
    std::shared_ptr<RecordingDesktop> desktop;
    std::unique_ptr<Notepad> window;

private:
    void open_window(std::optional<QString> initial_file, bool restore_last_session)
    {
        window = std::make_unique<Notepad>(std::move(initial_file), restore_last_session,
                                           home_environment(home.path(), prompts, desktop));
    }
};

} // namespace kavrel::test
