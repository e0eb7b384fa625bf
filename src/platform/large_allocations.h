// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavrel {

// Makes every allocation of 1 MiB or more a mapping of its own, handed back to the system when
// it is freed, wherever the C library would otherwise keep such blocks in a thread's heap after
// a large block was freed. Opening a large file allocates its text in pieces on a worker thread
// and frees them on the window's thread; without this the freed pieces stay resident. Call once,
// before other threads start. Does nothing where the C library has no such setting.
void return_large_allocations_to_system();

} // namespace kavrel
