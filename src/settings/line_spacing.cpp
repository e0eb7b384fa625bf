// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/line_spacing.h"

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

const LineSpacingPreset& preset_for(const QString& preset)
{
    const QString key = normalize_line_spacing_preset(preset);
    for (const LineSpacingPreset& p : LINE_SPACING_PRESETS) {
        if (key == QLatin1String(p.key))
            return p;
    }
    // Index 1 is "single_line", the same preset the default key names.
    return LINE_SPACING_PRESETS[1];
}

} // namespace

QString normalize_line_spacing_preset(const QString& value)
{
    QString key = value.trimmed().toLower();
    // Every white-space character is replaced, tabs included, so "One  Half Lines" with two spaces
    // gives "one__half_lines", which matches no key.
    for (QChar& c : key) {
        if (c.isSpace())
            c = QLatin1Char('_');
    }
    for (const LineSpacingPreset& p : LINE_SPACING_PRESETS) {
        if (key == QLatin1String(p.key))
            return key;
    }
    return QLatin1String(DEFAULT_LINE_SPACING_PRESET);
}

int line_spacing_percent_for_preset(const QString& preset)
{
    return preset_for(preset).percent;
}

QString line_spacing_preset_label(const QString& preset)
{
    return QLatin1String(preset_for(preset).label);
}

int whole_line_spacing_percent(double percent)
{
    // NaN is tested first because std::clamp would let it through; infinities clamp to 50 or 300,
    // and 149.9 gives 149.
    if (std::isnan(percent))
        return 100;
    return static_cast<int>(std::trunc(std::clamp(percent, 50.0, 300.0)));
}

int normalize_text_margin_percent(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    // The value is cut, not rounded: 9.9 gives 9, which is no choice, so the result is 0; 10.7
    // gives 10.
    const double whole = std::trunc(percent);
    for (int choice : TEXT_MARGIN_CHOICES) {
        if (whole == choice)
            return choice;
    }
    return 0;
}

} // namespace kavrel
