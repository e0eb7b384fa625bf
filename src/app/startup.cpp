// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "documents/recovery_copies.h"

#include <QtGlobal>

namespace kavrel {

// Scans each argument once; a second recovery flag or a second file name is ignored, and any other
// argument starting with "-" is dropped.
StartupArguments parse_startup_arguments(const QStringList& arguments_after_program)
{
    StartupArguments result;
    for (const QString& arg : arguments_after_program) {
        // sizeof counts the flag array's terminating zero, hence the minus one: the recovery path
        // is everything after the flag's characters.
        if (arg == QLatin1String(NEW_WINDOW_FLAG))
            result.new_window_empty = true;
        else if (arg.startsWith(QLatin1String(OPEN_RECOVERY_COPY_FLAG)) && !result.recovery_copy)
            result.recovery_copy = arg.mid(qsizetype(sizeof(OPEN_RECOVERY_COPY_FLAG)) - 1);
        else if (!arg.startsWith(QLatin1Char('-')) && !result.initial_file)
            result.initial_file = arg;
    }
    return result;
}

void apply_logging_rules_default()
{
    // Only presence is tested, so a value already set, even an empty one, is left alone.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.text.font.db=false");
}

} // namespace kavrel
