// SPDX-License-Identifier: GPL-3.0-or-later
// Notepad: writing the document.
#include "app/notepad.h"

namespace kavrel {

bool Notepad::save_file()
{
    return false;
}

} // namespace kavrel
