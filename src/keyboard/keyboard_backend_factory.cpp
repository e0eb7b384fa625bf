// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that picks the keyboard backend for the platform being built.
#include "keyboard/keyboard_backend.h"

#if defined(Q_OS_WIN)
#include "keyboard/windows_keyboard_backend.h"
#elif defined(Q_OS_MACOS)
#include "keyboard/macos_keyboard_backend.h"
#endif

namespace kavrel {

std::unique_ptr<KeyboardBackend> make_keyboard_backend()
{
#if defined(Q_OS_WIN)
    return std::make_unique<WindowsKeyboardBackend>();
#elif defined(Q_OS_MACOS)
    return std::make_unique<MacosKeyboardBackend>();
#else
    return std::make_unique<InertKeyboardBackend>();
#endif
}

} // namespace kavrel
