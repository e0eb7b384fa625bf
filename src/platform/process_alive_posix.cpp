// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_alive.h"

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/types.h>

namespace kavrel {

bool process_is_running(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 checks only that the process exists and could be signalled.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace kavrel
