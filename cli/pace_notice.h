// record: the interval that cannot be kept is said once on standard error, as the
// window shows it beside "Interval, s": by the same measure of the steps
// (RecordingPace), with what would shorten them.
#pragma once

#include <cstdint>
#include <string>

#include "recording/recording_pace.h"

namespace qv::cli {

class PaceNotice {
public:
    PaceNotice(double intervalSeconds, bool fastReplies);

    // A step starts at monotonicMs. Returns the notice, with its line end, the
    // first time the steps come later than the interval asks; empty otherwise.
    std::string StepStarted(std::int64_t monotonicMs);
    // The instrument was away: the steps before say nothing about the next ones.
    void Forget() { pace_.Reset(); }

private:
    double intervalSeconds_;
    bool fastReplies_;
    RecordingPace pace_;
    bool told_ = false;
};

}  // namespace qv::cli
