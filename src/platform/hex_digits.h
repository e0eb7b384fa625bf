// SPDX-License-Identifier: GPL-3.0-or-later
// Hexadecimal digits, with the standard library only, so that code built without Qt (the
// Windows keyboard sources) shares it.
#pragma once

namespace kavrel {

// The value of the hexadecimal digit `c` (either case), or -1 when it is not one.
constexpr int hex_digit_value(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}

} // namespace kavrel
