// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/notepad.h"

namespace kavrel {

// The whole life of the process: environment, application object, the one main window and
// the event loop. Returns the process exit code (0 when start-up was cancelled).
// `environment` replaces the window's dialogs and places (tests); the default is the real ones.
int run_kavrel(int argc, char** argv, NotepadEnvironment environment = {});

} // namespace kavrel
