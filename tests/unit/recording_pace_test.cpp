/*
 * Feeds RecordingPace the start times of successive steps on a made-up millisecond clock and
 * checks the text it gives for an interval. The text is empty while the mean gap stays close to
 * the interval. Once the steps lag, it names that mean in seconds with the locale's decimal mark.
 */
#include "recording/recording_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

// Milliseconds on the monotonic clock.
constexpr std::int64_t kStart = 1'000'000;

struct PaceCase {
    const char* name;
    int intervalMs;
    std::vector<int> gapsMs;  // between the starts of successive steps
    const char* text;
};

class RecordingPaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(RecordingPaceTest, SaysHowOftenTheStepsComeOnlyWhenTheyLagBehindTheInterval) {
    const PaceCase& c = GetParam();
    RecordingPace pace;
    std::int64_t t = kStart;
    pace.StepStarted(t);
    for (int gap : c.gapsMs) {
        t += gap;
        pace.StepStarted(t);
    }
    EXPECT_EQ(pace.Text(c.intervalMs, Locale{}), c.text);
}

// Six gaps leave the 9000 out: (2000 + 2000 + 3000 + 3000 + 2500) / 5 = 2500. A mean of 1100
// against 1000 passes as keeping up, 6000 against 5000 does not.
INSTANTIATE_TEST_SUITE_P(
    Steps, RecordingPaceTest,
    ::testing::Values(PaceCase{"FirstStepTellsNothing", 1000, {}, ""},
                      PaceCase{"KeepingUp", 1000, {1000, 1010, 990}, ""},
                      PaceCase{"ATenthLateIsStillKeepingUp", 1000, {1100, 1100}, ""},
                      PaceCase{"FourSlds", 1000, {3400, 3400, 3400}, "every 3.4 s"},
                      PaceCase{"MeanOfTheLastFiveGaps", 1000, {9000, 2000, 2000, 3000, 3000, 2500}, "every 2.5 s"},
                      PaceCase{"LongIntervalKeptUp", 5000, {5000, 5000}, ""},
                      PaceCase{"LongIntervalLate", 5000, {6000, 6000}, "every 6.0 s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingPaceResetTest, StepsBeforeTheResetDoNotCount) {
    RecordingPace pace;
    pace.StepStarted(kStart);
    pace.StepStarted(kStart + 4000);
    ASSERT_EQ(pace.Text(1000, Locale{}), "every 4.0 s");

    pace.Reset();
    pace.StepStarted(kStart + 60000);
    EXPECT_EQ(pace.AchievedSeconds(), 0);
    pace.StepStarted(kStart + 61000);
    EXPECT_EQ(pace.Text(1000, Locale{}), "");
    EXPECT_EQ(pace.Text(1000, Locale{','}), "");
    // The gaps since the reset are 1000 and 3000, mean 2000; the earlier 4000 would have raised
    // it.
    pace.StepStarted(kStart + 64000);
    EXPECT_EQ(pace.Text(1000, Locale{','}), "every 2,0 s");
}

}  // namespace
}  // namespace qv
