// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Windows keyboard-layout calls (user32 and the registry), behind an interface that needs
// only the standard library. Built on Windows only.

#include "keyboard/windows_klid.h"

#include <string>
#include <vector>

namespace kavrel::windows_keyboard {

// The installed layouts from the registry; never activates anything, never throws.
std::vector<Layout> installed_layouts();

// The calling thread's active KLID, normalised; empty text when it cannot be read.
std::wstring current_klid();

// Loads the layout `klid` and activates it for the whole process. Throws std::runtime_error
// "LoadKeyboardLayoutW failed with error {code}" when it cannot be loaded.
void activate_klid(const std::wstring& klid);

} // namespace kavrel::windows_keyboard
