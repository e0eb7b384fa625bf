// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_json.h"

namespace kavrel {

QByteArray serialize_settings(const SettingsDict& dict)
{
    const std::string text = dict.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

SettingsParse parse_settings(QByteArrayView bytes, SettingsDict& out)
{
    SettingsDict parsed = SettingsDict::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded())
        return SettingsParse::Invalid;
    if (!parsed.is_object())
        return SettingsParse::NotAnObject;
    out = std::move(parsed);
    return SettingsParse::Object;
}

} // namespace kavrel
