// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace kavrel {

// A colour counts as dark when its HSL lightness (QColor::lightness, 0-255) is below 128.
inline bool is_dark_color(const QColor& color)
{
    return color.lightness() < 128;
}

} // namespace kavrel
