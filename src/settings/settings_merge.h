// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settings_json.h"

namespace kavrel {

// The dictionary a window writes when several windows share one settings file:
// starts from what is on disk now; every key of `wanted` that the window changed since its
// `baseline` (missing there, or a different JSON value) overwrites it; keys of `wanted` the
// disk lacks are added; keys only the disk has are kept. "settings_revision" becomes the
// disk's revision plus one (absent counts as 0, an unreadable one gives 1).
SettingsDict merge_settings(const SettingsDict& disk, const SettingsDict& baseline, const SettingsDict& wanted);

} // namespace kavrel
