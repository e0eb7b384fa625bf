// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "settings/settings_dict.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace kavrel {

// The settings file's text for `dict`: indented by two spaces per level, non-ASCII characters
// written as themselves, no newline after the closing brace, LF between lines (the atomic
// writer turns them into the platform's line ends). A string holding invalid UTF-8 gets
// U+FFFD in place of the bad bytes rather than failing the write.
QByteArray serialize_settings(const SettingsDict& dict);

// The deepest nesting of arrays and objects that settings and preset files may hold. Ours hold
// two or three levels; far deeper input is refused before any step that recurses per level
// (parsing, copying, comparing, destroying), so no file can exhaust the stack.
inline constexpr int JSON_NESTING_LIMIT = 256;

// Whether the JSON text `bytes` nests arrays and objects at most `limit` deep, brackets inside
// strings not counted. One pass over the bytes without recursion; says nothing else about
// whether the text is valid.
bool json_nesting_within(QByteArrayView bytes, int limit = JSON_NESTING_LIMIT);

// The outcome of reading a settings file's bytes.
enum class SettingsParse { Object, NotAnObject, Invalid };

// Parses `bytes` as JSON in UTF-8 (a leading byte-order mark is allowed). Object: `out` holds
// it. NotAnObject: valid JSON whose top level is something else. Invalid: not UTF-8, not JSON,
// or nested deeper than JSON_NESTING_LIMIT. Never throws.
SettingsParse parse_settings(QByteArrayView bytes, SettingsDict& out);

} // namespace kavrel
