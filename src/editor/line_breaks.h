// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

namespace kavrel {

// Whether `text` holds more than `limit` code units in a row without a place where a line may
// break between words: white space other than the no-break spaces (U+00A0, U+2007, U+202F), or
// a zero-width space (U+200B). Stops reading at the first such stretch.
bool has_unbroken_stretch_longer_than(QStringView text, qsizetype limit) noexcept;

} // namespace kavrel
