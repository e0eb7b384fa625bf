// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/large_allocations.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavrel {

void return_large_allocations_to_system()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc raising it after each large free.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace kavrel
