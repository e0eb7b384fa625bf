// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace kavrel {

// The operating-system family the program was built for. Code outside the platform folder
// asks this instead of testing Q_OS_* itself, and takes it as a parameter where tests need
// to exercise another family's rules on this machine.
enum class HostOs { Windows, MacOS, Other };

constexpr HostOs host_os()
{
#if defined(Q_OS_WIN)
    return HostOs::Windows;
#elif defined(Q_OS_MACOS)
    return HostOs::MacOS;
#else
    return HostOs::Other;
#endif
}

} // namespace kavrel
