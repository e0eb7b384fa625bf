// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavrel {

// The whole life of the process: environment, application object, the one main window and
// the event loop. Returns the process exit code (0 when start-up was cancelled).
int run_kavrel(int argc, char** argv);

} // namespace kavrel
