// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace kavrel {

// The settings dictionary: one JSON object whose keys keep their insertion order. Note that
// ordered_json objects compare equal only with the same key order; compare settings values
// key by key. Headers that only pass dictionaries around include this one; code that looks
// inside includes settings/settings_json.h.
using SettingsDict = nlohmann::ordered_json;

} // namespace kavrel
