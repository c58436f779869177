// The recording interval actually achieved. A step asks 4 x ChannelCount + 1
// queries and each waits for its reply, so a step can last longer than the
// interval asks for; the lines then come as fast as the steps allow. Measured
// from the starts of the steps on the monotonic clock, so setting the computer's
// clock changes nothing. Free of Qt.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/formatting.h"

namespace qv {

class RecordingPace {
public:
    // Recording went on or off: earlier steps say nothing about the next ones.
    void Reset() { starts_.clear(); }
    void StepStarted(std::int64_t monotonicMs);
    // Mean seconds between the starts of the last few steps; 0 before the second step.
    double AchievedSeconds() const;
    // What the window shows beside the interval: "every 3.4 s" while the steps
    // come more than a tenth later than intervalMs asks, otherwise nothing.
    std::string Text(int intervalMs, const Locale& locale) const;

    static constexpr std::size_t kStepsMeasured = 5;

private:
    std::deque<std::int64_t> starts_;  // [ms] on the monotonic clock
};

}  // namespace qv
