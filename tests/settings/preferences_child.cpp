// SPDX-License-Identifier: GPL-3.0-or-later
// A second Kavrel window in a process of its own, for the tests of what windows share.
//   preferences_child PROGRAM_DIR HOME margin|font   loads, prints "ready", waits for a line
//                                                     on standard input, changes one
//                                                     preference and saves.
//   preferences_child PROGRAM_DIR HOME exit-at-corrupt
//                                                     the whole program start-up, answering
//                                                     "Exit" at the corrupted-settings prompt.
#include "app/notepad.h"
#include "app/run_kavrel.h"
#include "support/notepad_probe.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>

using namespace kavrel;

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    NotepadEnvironment env;
    env.program_dir = QString::fromLocal8Bit(argv[1]);
    env.home_dir = QString::fromLocal8Bit(argv[2]);
    const std::string action = argv[3];
    auto prompts = std::make_shared<test::ScriptedPrompts>();
    env.prompts = prompts;

    if (action == "exit-at-corrupt") {
        prompts->answer_choice(1);
        char* args[] = {argv[0], nullptr};
        int count = 1;
        const int code = run_kavrel(count, args, env);
        std::printf("prompts=%lld\n", static_cast<long long>(prompts->records().size()));
        return code;
    }

    QApplication app(argc, argv);
    Notepad window(std::nullopt, true, env);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    if (action == "margin")
        NotepadProbe(window).view()._set_text_margin_percent(15);
    else if (action == "font")
        NotepadProbe(window).view()._apply_font_size_delta(4), NotepadProbe(window)._save_preferences();
    else
        return 3;
    return NotepadProbe(window).preferences().save_warned() ? 4 : 0;
}
