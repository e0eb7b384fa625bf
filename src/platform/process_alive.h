// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace kavrel {

// Whether a process with id `pid` runs on this machine now (one we may not signal counts as
// running). An id of 0 or below never does. An id can be taken again by a new process, so
// "running" only ever means "keep your hands off what it may own".
bool process_is_running(qint64 pid);

} // namespace kavrel
