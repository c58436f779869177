// A fixed rate for repeated readings: the n-th one is due n intervals after the
// first, so readings that take time do not make the rate drift; one that takes
// longer than an interval moves the next to at once.
#pragma once

#include <chrono>

#include "stop_source.h"

namespace qv {

using Steady = std::chrono::steady_clock;

// A span of (fractional) seconds on the monotonic clock.
inline Steady::duration SecondsSpan(double seconds) {
    return std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}
// The moment the given seconds from now will have passed.
inline Steady::time_point DeadlineIn(double seconds) { return Steady::now() + SecondsSpan(seconds); }

class Pace {
public:
    Pace(double intervalSeconds, StopSource& stop);
    // Waits until the next reading is due. True when a stop was asked for instead.
    bool WaitForNext();
    // Seconds from the first reading to the next one due.
    double NextDueSeconds() const;
    // Seconds since the first reading.
    double ElapsedSeconds() const;

private:
    StopSource& stop_;
    Steady::duration interval_;
    Steady::time_point start_;
    Steady::time_point next_;
};

}  // namespace qv
