// A clock for tests: Sleep advances time at once, so a 15 s wait runs in microseconds.
// The wall clock can also be stepped on its own, as a daylight-saving change or a
// time service does, while the monotonic reading runs on undisturbed.
#pragma once

#include <cstdint>
#include <vector>

#include "../clock.h"

namespace qv {

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(TDateTime start = EncodeDateTime(2026, 12, 15, 10, 0, 0, 0))
        : startMs_(DateTimeToMilliseconds(start)) {}

    void Sleep(int ms) override {
        sleeps_.push_back(ms);
        if (ms > 0) elapsedMs_ += ms;
    }
    TDateTime Now() const override { return MillisecondsToDateTime(startMs_ + elapsedMs_ + wallStepsMs_); }
    std::int64_t MonotonicMs() const override { return elapsedMs_; }
    // Its own offset, whatever the time zone of the machine the tests run on.
    ClockReading Read() const override { return {Now(), MonotonicMs(), utcOffsetMinutes_}; }

    // Milliseconds since the clock was made, whatever the wall clock was set to.
    std::int64_t ElapsedMs() const { return elapsedMs_; }
    void Advance(std::int64_t ms) { elapsedMs_ += ms; }
    // Sets the wall clock forward (ms > 0) or back; no time passes.
    void StepWallClock(std::int64_t ms) { wallStepsMs_ += ms; }
    // A daylight-saving change: the wall clock and its offset from UTC move together.
    void ChangeUtcOffset(int minutes) {
        StepWallClock((minutes - utcOffsetMinutes_) * 60000LL);
        utcOffsetMinutes_ = minutes;
    }
    void SetUtcOffset(int minutes) { utcOffsetMinutes_ = minutes; }
    // Every Sleep in the order it was asked for.
    const std::vector<int>& Sleeps() const { return sleeps_; }
    void ClearSleeps() { sleeps_.clear(); }

private:
    std::int64_t startMs_;
    std::int64_t elapsedMs_ = 0;
    std::int64_t wallStepsMs_ = 0;
    int utcOffsetMinutes_ = 0;
    std::vector<int> sleeps_;
};

}  // namespace qv
