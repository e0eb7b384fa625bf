// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/monotonic_clock.h"

#include <QElapsedTimer>
#include <mutex>

namespace kavrel {
namespace {

// Both statics are built on first use, so the mutex and the source exist even when
// monotonic_seconds is reached from another file's static initialisation.
std::mutex& source_mutex()
{
    static std::mutex m;
    return m;
}

std::function<double()>& source()
{
    static std::function<double()> s;
    return s;
}

double real_seconds()
{
    // The timer starts on the first call, so the real clock's origin is that first read; the
    // lambda lets a const static be started exactly once.
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so the clock never reads zero, which callers use as "never happened".
    return 1.0 + static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

double monotonic_seconds()
{
    {
        // The lock covers both the test and the call, so the source cannot be swapped out between
        // them; the installed function runs with this non-recursive mutex held and so must not
        // call set_monotonic_clock_source.
        std::lock_guard lock(source_mutex());
        if (source())
            return source()();
    }
    return real_seconds();
}

void set_monotonic_clock_source(std::function<double()> s)
{
    std::lock_guard lock(source_mutex());
    source() = std::move(s);
}

ManualClock::ManualClock(double start) : now_(start)
{
    // The lambda captures `this`, so the clock reads now_ until the destructor clears the source;
    // a second live ManualClock replaces the first, and either destructor restores the real clock.
    set_monotonic_clock_source([this] { return now_; });
}

ManualClock::~ManualClock()
{
    set_monotonic_clock_source({});
}

} // namespace kavrel
