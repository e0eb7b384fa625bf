// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyboard/keyboard_backend.h"

struct _XDisplay;

namespace kavrel {

// What the Language Switch dialog says where neither IBus nor XKB can be reached.
extern const QString NO_FREE_DESKTOP_SWITCHING_REASON;

// The backend of a Linux (or other free) desktop, the first that answers of: the IBus daemon at
// `ibus_address` (empty: none) when it lists at least one enabled engine, or is there but has
// not answered within its start-up wait; the XKB groups of the X server `display` (null:
// none); or the inert backend, which says why nothing switches.
std::unique_ptr<KeyboardBackend> make_free_desktop_keyboard_backend(const QString& ibus_address, _XDisplay* display);

// The X display of the running Qt application on the xcb platform; null elsewhere.
_XDisplay* qt_x11_display();

} // namespace kavrel
