// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_alive.h"

#include <windows.h>

#include <limits>

namespace kavrel {

bool process_is_running(qint64 pid)
{
    // An id above DWORD's range cannot name a Windows process, and the cast below would truncate
    // it.
    if (pid <= 0 || pid > std::numeric_limits<DWORD>::max())
        return false;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has exited can still be opened while handles to it remain; the exit code
    // tells it apart.
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

} // namespace kavrel
