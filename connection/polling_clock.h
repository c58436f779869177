// The system clock, with waits that look for a stop now and then. A script
// spends its time in the driver's waits for replies and in the self-test's
// waits for a settling temperature, and a script's Ctrl+C is seen only where it
// is asked for (StopSource::Poll). The waits keep their length: an exchange's
// timing stays as it is, and the stop takes effect at the next command.
#pragma once

#include <algorithm>

#include "stop_source.h"
#include "platform/clock.h"

namespace qv {

class PollingClock final : public Clock {
public:
    static constexpr int kPollEveryMs = 50;

    explicit PollingClock(StopSource& stop) : stop_(stop) {}

    void Sleep(int ms) override {
        const std::int64_t end = clock_.MonotonicMs() + ms;
        for (std::int64_t left = ms; left > 0; left = end - clock_.MonotonicMs()) {
            clock_.Sleep(static_cast<int>(std::min<std::int64_t>(left, kPollEveryMs)));
            stop_.Poll();
        }
    }
    TDateTime Now() const override { return clock_.Now(); }
    std::int64_t MonotonicMs() const override { return clock_.MonotonicMs(); }
    ClockReading Read() const override { return clock_.Read(); }

private:
    SystemClock clock_;
    StopSource& stop_;
};

}  // namespace qv
