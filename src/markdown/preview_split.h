// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <array>

namespace kavrel {

// The editor's and the preview's widths on a splitter `width` pixels wide (taken as at least
// 400): the remembered pair scaled to it (the editor's share rounded down, each at least 120),
// or halves when `remembered` is not exactly two whole numbers above 0.
std::array<int, 2> preview_split_widths(int width, const QList<int>& remembered);

} // namespace kavrel
