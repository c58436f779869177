// The self-test's progress, followed through the report lines of a run.
#include <gmock/gmock.h>

#include "cli/selftest_progress.h"

namespace qv::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Steady = SelfTestProgress::Steady;

// Drives SelfTestProgress with report lines and chosen times and collects its output in `shown`.
// Start fixes the beginning, LineChanged recognises a stage from the text of a line, Tick redraws
// on a terminal and Finish closes the display. Current turns a time into the fraction done and the
// seconds left, which BarText renders. Every time is passed in, so no test has to wait.
class SelfTestProgressTest : public ::testing::Test {
protected:
    std::vector<std::string> shown;
    Steady::time_point t0 = Steady::now();
    Steady::time_point At(double seconds) {
        // A duration in fractional seconds does not convert to the clock's whole ticks by itself,
        // hence the explicit cast.
        return t0 + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    }
};

TEST_F(SelfTestProgressTest, PlainLinesNameEachStageOnceInTheOrderOfTheRun) {
    SelfTestProgress progress(2, false, [&](const std::string& text) { shown.push_back(text); });
    progress.Start(At(0));
    // Lines as the sequence writes them, block cells included.
    for (const char* line :
         {"", "QVM-D #123456 v. 1.2", "Optical unit:", "Module 1 installed", "Module 1 parameters:\t",
          "Module 1 parameters:\tModule 2 parameters:\t", "Serial #SLD001\t", "Power Limit = 25 mW",
          "Module 1 real data:\t", "Module 1 real data:\tModule 2 real data:\t", "Channel 1 activated",
          "I_TEC = -0.40A", "Channel 1 temperature stabilized in 0 seconds", "Channel 2 activated",
          "SLD1 activated\t", "Output power 4.5 mW\t", "SLD1 activated\tSLD2 disabled\t", "All SLDs activated",
          "Temperature 25 C"})
        progress.LineChanged(line, At(1));
    progress.Finish();
    std::vector<std::string> stages;
    // Cuts off the time left in brackets, so the comparison does not depend on the estimates; a
    // text without a bracket is kept whole.
    for (const std::string& text : shown) stages.push_back(text.substr(0, text.find(" (")));
    // Nineteen lines give eleven stages. A report line grows cell by cell, and its newest cell
    // decides: once "Module 2 parameters" is added, the stage is that of SLD 2. A disabled SLD
    // still gets its output stage.
    EXPECT_THAT(stages, ElementsAre("Self-test: identification", "Self-test: SLD 1 service parameters",
                                    "Self-test: SLD 2 service parameters", "Self-test: SLD 1 measured values",
                                    "Self-test: SLD 2 measured values", "Self-test: SLD 1 temperature",
                                    "Self-test: SLD 2 temperature", "Self-test: SLD 1 output",
                                    "Self-test: SLD 2 output", "Self-test: all SLDs",
                                    "Self-test: putting the instrument back"));
}

TEST_F(SelfTestProgressTest, TimeLeftShrinksWithinAStageAndNeverGrowsBelowTheRest) {
    SelfTestProgress progress(1, false, [](const std::string&) {});
    // The texts are thrown away because only the figures from Current are checked here.
    progress.Start(At(0));
    const auto start = progress.Current(At(0));
    EXPECT_DOUBLE_EQ(start.fraction, 0);
    // This jumps over the earlier stages, which then count as done.
    progress.LineChanged("Channel 1 activated", At(10));
    const auto entering = progress.Current(At(10));
    const auto later = progress.Current(At(13));
    const auto overrun = progress.Current(At(60));
    EXPECT_LT(entering.secondsLeft, start.secondsLeft);
    EXPECT_LT(later.secondsLeft, entering.secondsLeft);
    EXPECT_GT(later.fraction, entering.fraction);
    EXPECT_GT(overrun.secondsLeft, 0) << "the stages after a slow one still lie ahead";
    // 50 s into the stage, its own share is used up, but the later stages keep the bar from being
    // full.
    EXPECT_LT(overrun.fraction, 1);
    progress.LineChanged("Temperature 25 C", At(61));
    // The last temperature line leaves only putting the instrument back, at most 1 s.
    EXPECT_LE(progress.Current(At(61)).secondsLeft, 1);
}

TEST_F(SelfTestProgressTest, ATerminalGetsOneLineRedrawnInPlace) {
    SelfTestProgress progress(4, true, [&](const std::string& text) { shown.push_back(text); });
    progress.Start(At(0));
    // The drawing at the start, the tick at 0.5 s and the finish make the three texts; this tick
    // adds none.
    progress.Tick(At(0.1));  // too soon to redraw
    progress.Tick(At(0.5));
    progress.Finish();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_THAT(shown[1], ::testing::StartsWith("\r["));
    EXPECT_THAT(shown[1], HasSubstr("identification  about "));
    EXPECT_THAT(shown[1], ::testing::EndsWith("left\033[K"));
    EXPECT_EQ(shown[2], "\r[##############################] 100%  done\033[K\n");
    // Half of the 30 cells are filled, and 75 s is written as 1:15.
    EXPECT_EQ(SelfTestProgress::BarText({"SLD 2 output", 0.5, 75}),
              "\r[###############---------------]  50%  SLD 2 output  about 1:15 left\033[K");
}

}  // namespace
}  // namespace qv::cli
