// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace kavrel {

// Removes the temporary files that atomic writes of `target` left beside it when their process
// was killed before the switch: regular files in the target's folder named exactly as
// atomic_temp_name names them for the target's file name ("{name}.{pid}.{6 hex digits}.tmp~",
// the name shortened as it shortens it), whose process id no longer runs. A temporary of a
// process that runs (this one included: a write of ours may be under way), of another file, a
// link or a folder of that shape, and every other file stay. `is_running` answers for a process
// id (the platform's process_is_running when empty). Returns how many files went; never throws
// a file-system failure (a file that cannot be removed simply stays).
int remove_left_temporaries(const QString& target, const std::function<bool(qint64)>& is_running = {});

} // namespace kavrel
