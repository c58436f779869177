// Time behind one seam: the real clock for the program, a virtual one for tests.
//
// Two readings: the wall clock (Now) is what is shown or written, and it can be
// set back or forward at any moment (a daylight-saving change, a time service's
// correction, the user); the monotonic reading only runs forward at a steady
// pace, so every interval, deadline and order of events is measured on it.
#pragma once

#include <cstdint>

#include "datetime.h"

namespace qv {

// One moment as both clocks tell it.
struct ClockReading {
    TDateTime wall = 0;
    std::int64_t monotonicMs = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Waits ms milliseconds without processing window messages.
    virtual void Sleep(int ms) = 0;
    // The current local date and time: for what is shown or written, never for intervals.
    virtual TDateTime Now() const = 0;
    // Milliseconds from an arbitrary start on a clock that is never set: for intervals and deadlines.
    virtual std::int64_t MonotonicMs() const = 0;

    ClockReading Read() const { return {Now(), MonotonicMs()}; }
};

class SystemClock final : public Clock {
public:
    void Sleep(int ms) override;
    TDateTime Now() const override;
    std::int64_t MonotonicMs() const override;
};

}  // namespace qv
