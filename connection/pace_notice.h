// A recording's interval that cannot be kept, said once as the window shows it
// beside "Interval, s": by the same measure of the steps (RecordingPace), with
// what would shorten them in the words of the program that says it (the command
// line on standard error, a script's connection to its script).
#pragma once

#include <cstdint>
#include <string>

#include "recording/recording_pace.h"

namespace qv {

class PaceNotice {
public:
    // remedy: how the caller turns fast replies on ("--fast-replies shortens
    // them"), named while they are off.
    PaceNotice(double intervalSeconds, bool fastReplies, std::string remedy);

    // A step starts at monotonicMs. Returns the notice, with its line end, the
    // first time the steps come later than the interval asks; empty otherwise.
    std::string StepStarted(std::int64_t monotonicMs);
    // The instrument was away: the steps before say nothing about the next ones.
    void Forget() { pace_.Reset(); }

private:
    double intervalSeconds_;
    bool fastReplies_;
    std::string remedy_;
    RecordingPace pace_;
    bool told_ = false;
};

}  // namespace qv
