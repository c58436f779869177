// How far a self-test run has come, for the operator: the step that runs and a
// share of the whole. The share is estimated from the waits the sequence is
// known to take (each command's first reply wait, the 500 ms after switching an
// output on, the 5 s a channel's temperature must read stable); a step that
// takes longer holds the bar at its end until the next step begins. Times are
// milliseconds on the monotonic clock (Clock::MonotonicMs). Free of Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum class SelfTestStage {
    Identification,      // "I", and "MU" under local control
    Preparation,         // switches, channel states, outputs and channels off
    OpticalUnit,
    ServiceParameters,
    PowerLimit,          // and the attenuation
    MeasuredParameters,
    Stabilisation,       // per channel
    SingleOutput,        // per channel
    AllOutputs,
    Restoring,
};

class SelfTestProgress {
public:
    // A new run against an instrument of channelCount SLDs; with fastReplies
    // each exchange ends as soon as its reply is in, instead of after its waits.
    void Start(int channelCount, std::int64_t nowMs, bool fastReplies = false);
    // The sequence has begun a stage (channel 1..4 for the per-channel ones). A
    // stage that is not next (steps passed over, the putting back after a
    // stop) moves the progress on to it; one already passed changes nothing.
    void StageStarted(SelfTestStage stage, int channel, std::int64_t nowMs);

    // 0 to 1000.
    int Permille(std::int64_t nowMs) const;
    // "Step 7 of 15: Temperature of SLD 1"; empty before the first stage.
    std::string Text() const;
    bool Restoring() const;

    struct Step {
        SelfTestStage stage;
        int channel;
        int estimateMs;
    };
    const std::vector<Step>& Plan() const { return plan_; }

private:
    std::vector<Step> plan_;
    std::size_t current_ = 0;
    bool begun_ = false;
    std::int64_t stepStartMs_ = 0;
};

}  // namespace qv
