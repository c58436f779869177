/*
 * Turns the stage announcements of a self-test run into a step text and a share of the whole.
 * Start lays out the expected steps with an estimated time for each, StageStarted moves a cursor
 * forward through that plan, and Permille and Text read the cursor. Start has to come first,
 * because without a plan no stage is found. The estimates follow the commands the sequence sends,
 * so a change there calls for one here.
 */
#include "self_test_progress.h"

#include <algorithm>

#include "self_test_sequence.h"

namespace qv {

namespace {

// The command exchange's first wait for a reply: monitor, service parameter and
// mode commands wait longer. A reply that comes in time ends the exchange there.
constexpr int kShortExchangeMs = 50;
constexpr int kLongExchangeMs = 200;
// With fast replies an exchange ends once its reply is in: what an instrument
// that answers promptly takes.
constexpr int kFastExchangeMs = 10;
constexpr int kParametersPerChannel = 8;  // "UP" n 0..6 and 9; "UM" n 1..8

std::string StageName(SelfTestStage stage, int channel) {
    const std::string sld = "SLD " + std::to_string(channel);
    switch (stage) {
    case SelfTestStage::Identification: return "Identification";
    case SelfTestStage::Preparation: return "Switching the SLDs off";
    case SelfTestStage::OpticalUnit: return "Optical unit";
    case SelfTestStage::ServiceParameters: return "Service parameters";
    case SelfTestStage::PowerLimit: return "Power limit and attenuation";
    case SelfTestStage::MeasuredParameters: return "Measured values";
    case SelfTestStage::Stabilisation: return "Temperature of " + sld;
    case SelfTestStage::SingleOutput: return "Output of " + sld;
    case SelfTestStage::AllOutputs: return "Output of all SLDs";
    case SelfTestStage::Restoring: return "Putting the instrument back";
    }
    return std::string();
}

}  // namespace

// The count is clamped to 1..4, so even a reported count of zero gives a plan. One channel makes
// 10 steps, and each further channel adds two.
void SelfTestProgress::Start(int channelCount, std::int64_t nowMs, bool fastReplies) {
    const int n = std::clamp(channelCount, 1, 4);
    // These locals hide the constants of the same name, so the formulas below serve both speeds.
    // Without qv:: the initialiser would read the variable being declared.
    const int kShortExchangeMs = fastReplies ? kFastExchangeMs : qv::kShortExchangeMs;
    const int kLongExchangeMs = fastReplies ? kFastExchangeMs : qv::kLongExchangeMs;
    const int parameterMs = kParametersPerChannel * kLongExchangeMs;
    plan_ = {
        {SelfTestStage::Identification, 0, kShortExchangeMs + kLongExchangeMs},
        {SelfTestStage::Preparation, 0, (3 + n) * kShortExchangeMs},
        {SelfTestStage::OpticalUnit, 0, kShortExchangeMs},
        {SelfTestStage::ServiceParameters, 0, n * parameterMs},
        {SelfTestStage::PowerLimit, 0, 2 * kShortExchangeMs},
        {SelfTestStage::MeasuredParameters, 0, n * parameterMs},
    };
    for (int c = 1; c <= n; ++c)
        plan_.push_back({SelfTestStage::Stabilisation, c,
                         SelfTestSequence::kStableSpanSeconds * 1000 + kShortExchangeMs + kLongExchangeMs});
    for (int c = 1; c <= n; ++c)
        plan_.push_back({SelfTestStage::SingleOutput, c,
                         SelfTestSequence::kSwitchOnSettleMs + 4 * kShortExchangeMs + parameterMs});
    plan_.push_back({SelfTestStage::AllOutputs, 0, SelfTestSequence::kSwitchOnSettleMs + 4 * kShortExchangeMs});
    plan_.push_back({SelfTestStage::Restoring, 0, 4 * kShortExchangeMs + kLongExchangeMs});
    current_ = 0;
    begun_ = false;
    stepStartMs_ = nowMs;
}

// The search starts at the current step, so a stage already passed is not found. Announcing the
// current step again restarts its clock.
void SelfTestProgress::StageStarted(SelfTestStage stage, int channel, std::int64_t nowMs) {
    const std::size_t from = begun_ ? current_ : 0;
    for (std::size_t i = from; i < plan_.size(); ++i) {
        if (plan_[i].stage != stage || plan_[i].channel != channel) continue;
        current_ = i;
        begun_ = true;
        stepStartMs_ = nowMs;
        return;
    }
}

// Earlier steps count in full, the current one by its elapsed time up to its estimate. With one
// channel and slow replies Stabilisation starts at 3800 of 12450 ms, which gives 305, and holds at
// 726 once its 5250 ms are used up. The total is above zero because every estimate is.
int SelfTestProgress::Permille(std::int64_t nowMs) const {
    if (plan_.empty() || !begun_) return 0;
    long long total = 0, done = 0;
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        total += plan_[i].estimateMs;
        if (i < current_) done += plan_[i].estimateMs;
    }
    const long long elapsed = std::max<long long>(0, nowMs - stepStartMs_);
    done += std::min<long long>(elapsed, plan_[current_].estimateMs);
    return static_cast<int>(done * 1000 / total);
}

std::string SelfTestProgress::Text() const {
    if (!begun_) return std::string();
    const Step& step = plan_[current_];
    return "Step " + std::to_string(current_ + 1) + " of " + std::to_string(plan_.size()) + ": " +
           StageName(step.stage, step.channel);
}

bool SelfTestProgress::Restoring() const { return begun_ && plan_[current_].stage == SelfTestStage::Restoring; }

}  // namespace qv
