// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prompts.h"

namespace kavrel {

StandardButton escape_button_of(StandardButtons buttons)
{
    // Cancel is preferred over No, Close and Ok in that order. Example: Ok|Cancel gives Cancel,
    // while Yes alone gives NoButton.
    for (StandardButton b : {StandardButton::Cancel, StandardButton::No, StandardButton::Close, StandardButton::Ok}) {
        if (buttons.testFlag(b))
            return b;
    }
    return StandardButton::NoButton;
}

} // namespace kavrel
