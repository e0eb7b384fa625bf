// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_merge.h"

#include "settings/preference_schema.h"

namespace kavrel {

SettingsDict merge_settings(const SettingsDict& disk, const SettingsDict& baseline, const SettingsDict& wanted)
{
    SettingsDict merged = disk.is_object() ? disk : SettingsDict::object();
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        const auto base = baseline.is_object() ? baseline.find(it.key()) : baseline.end();
        const bool changed = !baseline.is_object() || base == baseline.end() || !same_json_value(*base, it.value());
        if (changed || !merged.contains(it.key()))
            merged[it.key()] = it.value();
    }
    qint64 revision = 1;
    if (disk.is_object() && disk.contains("settings_revision")) {
        if (const std::optional<qint64> previous = to_whole_number(disk["settings_revision"]))
            revision = *previous + 1;
    }
    merged["settings_revision"] = revision;
    return merged;
}

} // namespace kavrel
