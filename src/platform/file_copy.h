// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavrel {

// Copies the regular file `source` to `target`, which must not exist yet (an existing target
// is never overwritten), together with its permission bits and its modification and access
// times. Returns false when the text could not be copied; a copy whose times could not be
// set still counts. Never throws.
bool copy_file_with_metadata(const QString& source, const QString& target);

} // namespace kavrel
