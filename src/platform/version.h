// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavrel {

// The release of this build, as the About box, Debug Info and the diagnostic logs name it.
inline constexpr char VERSION[] = "2026.087";

} // namespace kavrel
