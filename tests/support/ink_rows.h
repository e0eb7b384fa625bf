// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRect>

namespace kavrel::test {

// Vertical runs of rows holding dark pixels (lightness below 128) inside `area` (the whole
// image when empty), as [first, last] pairs from top to bottom.
inline QList<QPair<int, int>> ink_rows(const QImage& image, QRect area = {})
{
    area = area.isEmpty() ? image.rect() : area.intersected(image.rect());
    QList<QPair<int, int>> runs;
    int start = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = QColor(image.pixel(x, y)).lightness() < 128;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            runs.append({start, y - 1});
            start = -1;
        }
    }
    if (start >= 0)
        runs.append({start, area.bottom()});
    return runs;
}

// The lowest row of `area` holding a dark pixel, or -1.
inline int lowest_ink_row(const QImage& image, const QRect& area)
{
    const QList<QPair<int, int>> runs = ink_rows(image, area);
    return runs.isEmpty() || area.isEmpty() ? -1 : runs.last().second;
}

} // namespace kavrel::test
