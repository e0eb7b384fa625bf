// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kavrel {

// Starts `program` (an absolute path) with `arguments` as a process that owes the caller
// nothing: on POSIX it runs in a session of its own (setsid), on Windows detached in a new
// process group; its standard input, output and error are the null device, it inherits no
// other descriptor or handle, and the caller neither waits for it nor keeps a handle to it.
// Returns none on success, else the error's message text.
std::optional<QString> start_detached_process(const QString& program, const QStringList& arguments);

} // namespace kavrel
