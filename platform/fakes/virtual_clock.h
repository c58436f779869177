// A clock for tests: Sleep advances time at once, so a 15 s wait runs in microseconds.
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
    TDateTime Now() const override { return MillisecondsToDateTime(startMs_ + elapsedMs_); }

    // Milliseconds since the clock was made.
    std::int64_t ElapsedMs() const { return elapsedMs_; }
    void Advance(std::int64_t ms) { elapsedMs_ += ms; }
    // Every Sleep in the order it was asked for.
    const std::vector<int>& Sleeps() const { return sleeps_; }
    void ClearSleeps() { sleeps_.clear(); }

private:
    std::int64_t startMs_;
    std::int64_t elapsedMs_ = 0;
    std::vector<int> sleeps_;
};

}  // namespace qv
