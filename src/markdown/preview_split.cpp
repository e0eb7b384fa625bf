// SPDX-License-Identifier: GPL-3.0-or-later
#include "markdown/preview_split.h"

#include <algorithm>

namespace kavrel {

std::array<int, 2> preview_split_widths(int width, const QList<int>& remembered)
{
    const int total = std::max(width, 400);
    if (remembered.size() != 2 || remembered[0] <= 0 || remembered[1] <= 0)
        return {total / 2, total - total / 2};
    // The pair is widened to 64 bits so that total * first cannot overflow int; width 1000 with
    // {300, 100} gives editor 750 and preview 250.
    const qint64 first = remembered[0];
    const qint64 second = remembered[1];
    const int editor = static_cast<int>(total * first / (first + second));
    return {std::max(editor, 120), std::max(total - editor, 120)};
}

} // namespace kavrel
