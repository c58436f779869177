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

// One moment as both clocks tell it, with the offset of the wall clock's local
// time from UTC at that moment: minutes east of Greenwich, +60 for 10:00 local
// at 09:00 UTC. The offset tells apart the two 02:30 of a daylight-saving change.
struct ClockReading {
    TDateTime wall = 0;
    std::int64_t monotonicMs = 0;
    int utcOffsetMinutes = 0;
};

// The offset from UTC of a local time in the system's time zone, by its rules
// for that date. A local time that comes twice (the hour a daylight-saving
// change sets the clock back) gets one of its two offsets, as the system
// chooses; a reading of the clock knows which it was.
int UtcOffsetMinutesAt(TDateTime local);

class Clock {
public:
    virtual ~Clock() = default;
    // Waits ms milliseconds without processing window messages.
    virtual void Sleep(int ms) = 0;
    // The current local date and time: for what is shown or written, never for intervals.
    virtual TDateTime Now() const = 0;
    // Milliseconds from an arbitrary start on a clock that is never set: for intervals and deadlines.
    virtual std::int64_t MonotonicMs() const = 0;

    // Now, the monotonic reading and the offset of Now from UTC, together.
    virtual ClockReading Read() const {
        const TDateTime wall = Now();
        return {wall, MonotonicMs(), UtcOffsetMinutesAt(wall)};
    }
};

class SystemClock final : public Clock {
public:
    void Sleep(int ms) override;
    TDateTime Now() const override;
    std::int64_t MonotonicMs() const override;
    // The wall clock and its offset from one reading of the system's time.
    ClockReading Read() const override;
};

}  // namespace qv
