// SPDX-License-Identifier: GPL-3.0-or-later
// The settings reader, which preset files are read with too: whatever it accepts as a settings
// dictionary is written out by the settings writer, read back as an equal dictionary (keys in
// the same order), and written out again as the same text. Nothing nested deeper than the
// limit is ever accepted, and nothing it is given, however deep or wide, makes it throw or crash.
#include "settings/settings_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kavrel;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(data ? size : 0));
    SettingsDict dict;
    const SettingsParse parsed = parse_settings(bytes, dict);
    if (!json_nesting_within(bytes))
        require(parsed == SettingsParse::Invalid);
    if (parsed != SettingsParse::Object)
        return 0;
    const QByteArray written = serialize_settings(dict);
    SettingsDict again;
    require(parse_settings(written, again) == SettingsParse::Object);
    require(again == dict);
    require(serialize_settings(again) == written);
    return 0;
}
