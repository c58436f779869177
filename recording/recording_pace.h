// The recording interval actually achieved. A step asks 4 x ChannelCount + 1
// queries and each waits for its reply, so a step can last longer than the
// interval asks for; the lines then come as fast as the steps allow. Measured
// from the starts of the steps on the program's clock. Free of Qt.
#pragma once

#include <deque>
#include <string>

#include "platform/datetime.h"
#include "platform/formatting.h"

namespace qv {

class RecordingPace {
public:
    // Recording went on or off: earlier steps say nothing about the next ones.
    void Reset() { starts_.clear(); }
    void StepStarted(TDateTime now);
    // Mean seconds between the starts of the last few steps; 0 before the second step.
    double AchievedSeconds() const;
    // What the window shows beside the interval: "every 3.4 s" while the steps
    // come more than a tenth later than intervalMs asks, otherwise nothing.
    std::string Text(int intervalMs, const Locale& locale) const;

    static constexpr std::size_t kStepsMeasured = 5;

private:
    std::deque<TDateTime> starts_;
};

}  // namespace qv
