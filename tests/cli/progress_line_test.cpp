// The self-test's progress as the command line shows it: plain lines, one per
// step, when standard error is no terminal; a bar redrawn in place on one.
#include <gmock/gmock.h>

#include "cli/progress_line.h"
#include <cstdint>

namespace qv::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Milliseconds on the monotonic clock.
constexpr std::int64_t kStart = 1'000'000;
// The times start far from zero, so a progress line that took its clock to begin at 0 would show a
// wrong time left. At(5000) is 1'005'000.
std::int64_t At(int ms) { return kStart + ms; }

TEST(ProgressLineTest, PlainLinesNameEachStepOnceWithTheTimeLeft) {
    std::vector<std::string> shown;
    ProgressLine line(false, [&](const std::string& text) { shown.push_back(text); });
    line.Start(1, At(0));
    line.StageStarted(SelfTestStage::Identification, 0, At(0));
    line.Tick(At(5000));  // no redrawing without a terminal
    // The same stage and channel come a second time and must add no line: four stage calls give
    // three texts.
    line.StageStarted(SelfTestStage::Identification, 0, At(5000));
    // Step numbers come from the plan, not from the calls made: with one channel this stage is
    // step 7, although it is only the second one reported.
    line.StageStarted(SelfTestStage::Stabilisation, 1, At(10000));
    line.StageStarted(SelfTestStage::Restoring, 0, At(20000));
    line.Finish();
    ASSERT_EQ(shown.size(), 3u);
    // The pattern accepts 0:10 to 0:19, so a small change of an estimate does not break the test.
    EXPECT_THAT(shown[0], ::testing::MatchesRegex("Self-test step 1 of 10: Identification \\(about 0:1[0-9] left\\)\n"));
    EXPECT_THAT(shown[1], ::testing::MatchesRegex("Self-test step 7 of 10: Temperature of SLD 1 \\(about 0:0[0-9] left\\)\n"));
    EXPECT_EQ(shown[2], "Self-test step 10 of 10: Putting the instrument back (about 0:01 left)\n");
}

TEST(ProgressLineTest, TimeLeftIsTheShareOfThePlanNotYetDone) {
    SelfTestProgress progress;
    progress.Start(2, At(0));
    long long totalMs = 0;
    for (const auto& step : progress.Plan()) totalMs += step.estimateMs;
    progress.StageStarted(SelfTestStage::Identification, 0, At(0));
    // Adding 999 before the whole-number division rounds up: 1 ms and 1000 ms both give 1 s, 1001
    // ms gives 2 s.
    EXPECT_EQ(ProgressLine::SecondsLeft(progress, At(0)), (totalMs + 999) / 1000);
    progress.StageStarted(SelfTestStage::Stabilisation, 2, At(1000));
    const int entering = ProgressLine::SecondsLeft(progress, At(1000));
    EXPECT_LT(ProgressLine::SecondsLeft(progress, At(3000)), entering) << "shrinks within a step";
    EXPECT_GT(ProgressLine::SecondsLeft(progress, At(60000)), 0) << "the steps after a slow one lie ahead";
}

TEST(ProgressLineTest, ATerminalGetsOneLineRedrawnInPlace) {
    std::vector<std::string> shown;
    ProgressLine line(true, [&](const std::string& text) { shown.push_back(text); });
    line.Start(4, At(0));
    line.StageStarted(SelfTestStage::Identification, 0, At(0));
    // Start and StageStarted together drew once, and a tick 100 ms later is dropped while one at
    // 300 ms draws; with Finish that makes three texts.
    line.Tick(At(100));  // too soon to redraw
    line.Tick(At(300));
    line.Finish();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_THAT(shown[1], ::testing::StartsWith("\r["));
    // The plan grows with the channels: 16 steps for four, against 10 for one.
    EXPECT_THAT(shown[1], HasSubstr("Step 1 of 16: Identification  about "));
    EXPECT_THAT(shown[1], ::testing::EndsWith(" left\033[K"));
    EXPECT_EQ(shown[2], "\r[##############################] 100%  done\033[K\n");
    // The first argument counts thousandths: 500 fills 15 of the 30 cells and reads 50%, and 75 s
    // reads 1:15. The \r goes back to the line's start and the closing sequence erases what a
    // longer text left behind.
    EXPECT_EQ(ProgressLine::BarText(500, "Step 9 of 15: Output of SLD 2", 75),
              "\r[###############---------------]  50%  Step 9 of 15: Output of SLD 2  about 1:15 left\033[K");
}

}  // namespace
}  // namespace qv::cli
