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

// The outcome of reading a settings file's bytes.
enum class SettingsParse { Object, NotAnObject, Invalid };

// Parses `bytes` as JSON in UTF-8 (a leading byte-order mark is allowed). Object: `out` holds
// it. NotAnObject: valid JSON whose top level is something else. Invalid: not UTF-8 or not
// JSON. Never throws.
SettingsParse parse_settings(QByteArrayView bytes, SettingsDict& out);

} // namespace kavrel
