#include "selftest/self_test_progress.h"
#include "selftest/self_test_sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using ::testing::ElementsAre;

// Milliseconds on the monotonic clock.
constexpr std::int64_t kStart = 1'000'000;
std::int64_t At(int ms) { return kStart + ms; }

// Every stage of a run in the order the sequence begins them.
std::vector<std::pair<SelfTestStage, int>> StagesOfARun(int channels) {
    std::vector<std::pair<SelfTestStage, int>> stages{
        {SelfTestStage::Identification, 0}, {SelfTestStage::Preparation, 0},      {SelfTestStage::OpticalUnit, 0},
        {SelfTestStage::ServiceParameters, 0}, {SelfTestStage::PowerLimit, 0}, {SelfTestStage::MeasuredParameters, 0}};
    for (int n = 1; n <= channels; ++n) stages.push_back({SelfTestStage::Stabilisation, n});
    for (int n = 1; n <= channels; ++n) stages.push_back({SelfTestStage::SingleOutput, n});
    stages.push_back({SelfTestStage::AllOutputs, 0});
    stages.push_back({SelfTestStage::Restoring, 0});
    return stages;
}

TEST(SelfTestProgressTest, NamesEachStepOfARunInTurn) {
    SelfTestProgress progress;
    progress.Start(2, kStart);
    EXPECT_EQ(progress.Text(), "");
    std::vector<std::string> texts;
    for (const auto& [stage, channel] : StagesOfARun(2)) {
        progress.StageStarted(stage, channel, kStart);
        texts.push_back(progress.Text());
    }
    EXPECT_THAT(texts, ElementsAre("Step 1 of 12: Identification", "Step 2 of 12: Switching the SLDs off",
                                   "Step 3 of 12: Optical unit", "Step 4 of 12: Service parameters",
                                   "Step 5 of 12: Power limit and attenuation", "Step 6 of 12: Measured values",
                                   "Step 7 of 12: Temperature of SLD 1", "Step 8 of 12: Temperature of SLD 2",
                                   "Step 9 of 12: Output of SLD 1", "Step 10 of 12: Output of SLD 2",
                                   "Step 11 of 12: Output of all SLDs", "Step 12 of 12: Putting the instrument back"));
    EXPECT_TRUE(progress.Restoring());
}

// With fast replies the exchanges end as their replies come in: a four-SLD run
// is down to its settling waits (4 x 5 s of stable temperature, 5 x 500 ms after
// switching outputs on), and the time left says so.
TEST(SelfTestProgressTest, WithFastRepliesTheEstimateIsTheSettlingWaits) {
    const auto totalMs = [](bool fastReplies) {
        SelfTestProgress progress;
        progress.Start(4, kStart, fastReplies);
        int total = 0;
        for (const auto& step : progress.Plan()) total += step.estimateMs;
        return total;
    };
    const int settling = 4 * SelfTestSequence::kStableSpanSeconds * 1000 + 5 * SelfTestSequence::kSwitchOnSettleMs;
    EXPECT_GE(totalMs(true), settling);
    EXPECT_LT(totalMs(true), settling + 2000);
    EXPECT_GT(totalMs(false), settling + 15000) << "the fixed waits of the exchanges count without them";
}

// Each step takes exactly its estimate: the bar then runs evenly to its end, and
// a four-SLD run is estimated at what it takes at the least (about 45 s).
TEST(SelfTestProgressTest, StepsThatTakeTheirEstimateFillTheBarAndNeverMoreThanTheirShare) {
    SelfTestProgress progress;
    progress.Start(4, kStart);
    int total = 0;
    for (const auto& step : progress.Plan()) total += step.estimateMs;
    EXPECT_GT(total, 40000);
    EXPECT_LT(total, 50000);

    int t = 0, last = 0, done = 0;
    for (const auto& [stage, channel] : StagesOfARun(4)) {
        progress.StageStarted(stage, channel, At(t));
        EXPECT_EQ(progress.Permille(At(t)), done * 1000 / total);
        int stepMs = 0;
        for (const auto& step : progress.Plan())
            if (step.stage == stage && step.channel == channel) stepMs = step.estimateMs;
        EXPECT_GE(progress.Permille(At(t + stepMs / 2)), last);
        last = progress.Permille(At(t + stepMs / 2));
        // A step that takes far longer holds the bar at its own end.
        EXPECT_EQ(progress.Permille(At(t + stepMs * 20)), (done + stepMs) * 1000 / total);
        t += stepMs;
        done += stepMs;
    }
    EXPECT_EQ(progress.Permille(At(t)), 1000);
}

TEST(SelfTestProgressTest, PassedOverStepsAreSkippedAndEarlierOnesChangeNothing) {
    SelfTestProgress progress;
    progress.Start(2, kStart);
    progress.StageStarted(SelfTestStage::Identification, 0, kStart);
    EXPECT_EQ(progress.Permille(kStart), 0);

    // A stop during the service parameters: the putting back follows at once.
    progress.StageStarted(SelfTestStage::ServiceParameters, 0, At(1000));
    const int atParameters = progress.Permille(At(1000));
    progress.StageStarted(SelfTestStage::Restoring, 0, At(2000));
    EXPECT_TRUE(progress.Restoring());
    EXPECT_EQ(progress.Text(), "Step 12 of 12: Putting the instrument back");
    EXPECT_GT(progress.Permille(At(2000)), atParameters);
    progress.StageStarted(SelfTestStage::OpticalUnit, 0, At(3000));
    EXPECT_EQ(progress.Text(), "Step 12 of 12: Putting the instrument back");

    // A new run starts from the beginning.
    progress.Start(1, At(4000));
    EXPECT_EQ(progress.Permille(At(4000)), 0);
    progress.StageStarted(SelfTestStage::Identification, 0, At(4000));
    EXPECT_EQ(progress.Text(), "Step 1 of 10: Identification");
}

}  // namespace
}  // namespace qv
