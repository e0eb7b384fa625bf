// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_json.h"

namespace kavrel {

QByteArray serialize_settings(const SettingsDict& dict)
{
    const std::string text = dict.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Only string state and bracket depth are tracked. A backslash skips the next byte, so an escaped
// quote does not end the string. With limit 2, "[[[" fails on its third bracket, while "[\"[[[\"]"
// reaches depth 1.
bool json_nesting_within(QByteArrayView bytes, int limit)
{
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            // Checked on each opening, so nesting exactly `limit` deep passes.
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            // An unmatched closing bracket is the parser's to refuse; it never lowers the count
            // below the start.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

SettingsParse parse_settings(QByteArrayView bytes, SettingsDict& out)
{
    // The depth scan runs first, so the recursive parser never sees over-deep input.
    if (!json_nesting_within(bytes))
        return SettingsParse::Invalid;
    // With exceptions off, malformed input yields a discarded value instead of a throw.
    SettingsDict parsed = SettingsDict::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded())
        return SettingsParse::Invalid;
    if (!parsed.is_object())
        return SettingsParse::NotAnObject;
    out = std::move(parsed);
    return SettingsParse::Object;
}

} // namespace kavrel
