// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/line_breaks.h"

#include <QChar>

namespace kavrel {

namespace {

// Decides whether a line may break at this UTF-16 unit between words. The no-break spaces are
// listed before the default case so that QChar::isSpace, which counts them as white space, never
// decides them.
bool breaks_between_words(char16_t unit) noexcept
{
    switch (unit) {
    case u' ':
    case u'\t':
        return true;
    case 0x00A0: // NO-BREAK SPACE
    case 0x2007: // FIGURE SPACE
    case 0x202F: // NARROW NO-BREAK SPACE
        return false;
    case 0x200B: // ZERO WIDTH SPACE
        return true;
    default:
        // Printable ASCII other than the space, and DEL, is answered without the Unicode lookup
        // and never breaks; every other unit breaks exactly when QChar::isSpace says it is white
        // space.
        return unit > u' ' && unit < 0x80 ? false : QChar::isSpace(unit);
    }
}

} // namespace

bool has_unbroken_stretch_longer_than(QStringView text, qsizetype limit) noexcept
{
    // A text of at most `limit` units cannot hold a longer stretch, so the scan is skipped.
    if (text.size() <= limit)
        return false;
    // `run` counts the units since the last break. With limit 3, "abcd e" reaches run 4 at 'd' and
    // returns true before the space is read.
    qsizetype run = 0;
    for (const QChar c : text) {
        run = breaks_between_words(c.unicode()) ? 0 : run + 1;
        if (run > limit)
            return true;
    }
    return false;
}

} // namespace kavrel
