// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Addresses outside the program that it shows or opens. One place, so that a build for
// another audience changes them here.

namespace kavrel {

// The operating-system vendor's help article on changing default apps in Windows.
inline constexpr char WINDOWS_DEFAULT_APPS_HELP_URL[] =
    "https://support.microsoft.com/en-us/windows/change-default-apps-in-windows-e5d82cad-17d1-c53b-3505-f10a32e1894d";

} // namespace kavrel
