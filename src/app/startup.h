// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/version.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kavrel {

inline constexpr char NEW_WINDOW_FLAG[] = "--new-window-empty";
inline constexpr char APP_USER_MODEL_ID[] = "ostrevan.kavrel";

struct StartupArguments {
    std::optional<QString> initial_file;
    bool new_window_empty = false;
    // "--open-recovery-copy=<path>": a copy that another window's recovery offer handed over.
    std::optional<QString> recovery_copy;
};

// Reads the arguments after the program name: the flag is present when any argument equals
// "--new-window-empty"; the initial file is the first argument that does not begin with "-"
// (later ones are ignored, and an argument beginning with "-" is never a file).
StartupArguments parse_startup_arguments(const QStringList& arguments_after_program);

// Gives QT_LOGGING_RULES the default that silences the font database, unless the
// environment already sets it. Must run before the application object exists.
void apply_logging_rules_default();

} // namespace kavrel
