// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace kavrel {

// Seconds on a monotonic clock with an arbitrary origin. Everything that compares times
// (double taps, triple clicks, gestures, the autosave watchdog) reads it here, so tests can
// drive time by hand.
double monotonic_seconds();

// Replaces the clock's source; an empty function restores the real clock. For tests.
void set_monotonic_clock_source(std::function<double()> source);

// A hand-driven clock for tests: installs itself on construction and restores the real
// clock when it goes out of scope.
class ManualClock {
public:
    explicit ManualClock(double start = 1000.0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(double seconds) { now_ += seconds; }
    double now() const { return now_; }

private:
    double now_;
};

} // namespace kavrel
