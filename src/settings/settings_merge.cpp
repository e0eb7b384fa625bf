// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_merge.h"

#include "settings/preference_schema.h"
#include "settings/preference_table.h"
#include "settings/preferences.h"

namespace kavrel {

SettingsDict merge_settings(const SettingsDict& disk, const SettingsDict& baseline, const SettingsDict& wanted)
{
    // A disk value that is not an object is treated as an empty dictionary, so the merged result
    // is always an object.
    SettingsDict merged = disk.is_object() ? disk : SettingsDict::object();
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        const auto base = baseline.is_object() ? baseline.find(it.key()) : baseline.end();
        // A non-object baseline makes every key of `wanted` count as changed. Example: with
        // baseline {a:1,b:2}, wanted {a:1,b:3} and disk {a:7}, "a" is unchanged and the disk keeps
        // 7, while "b" becomes 3.
        const bool changed = !baseline.is_object() || base == baseline.end() || !same_json_value(*base, it.value());
        if (changed || !merged.contains(it.key()))
            merged[it.key()] = it.value();
    }
    qint64 revision = 1;
    // This runs after the loop so that a revision carried in `wanted` never survives. With disk
    // revision 4 the result is 5, and a revision that does not read as a whole number leaves 1.
    if (disk.is_object() && disk.contains(SETTINGS_REVISION_KEY)) {
        if (const std::optional<qint64> previous = to_whole_number(disk[SETTINGS_REVISION_KEY]))
            revision = *previous + 1;
    }
    merged[SETTINGS_REVISION_KEY] = revision;
    return merged;
}

} // namespace kavrel
