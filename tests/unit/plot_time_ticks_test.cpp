// The time axis's ticks: on round times of the clock whatever the span's ends,
// about as many as there is room for, labelled in the system's time format.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/datetime.h"
#include "plot/plot_data.h"
#include "plot/time_ticks.h"

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks how tick times are chosen and worded. RoundTimeStep turns a span and a limit on the
// number of ticks into a step; RoundTimeTicks lays ticks on such steps between two ends and gives
// each a wall time and a label. The tests compare the labels through Labels, or take the remainder
// of the wall time where the position itself matters. All dates lie in December 2026 and are built
// by At.
constexpr PlotMillis kSecond = 1000;
constexpr PlotMillis kMinute = 60 * kSecond;
constexpr PlotMillis kHour = 60 * kMinute;
constexpr PlotMillis kDay = 24 * kHour;

PlotMillis At(int day, int hour, int minute, int second, int ms = 0) {
    return ToPlotMillis(EncodeDateTime(2026, 12, day, hour, minute, second, ms));
}

std::vector<std::string> Labels(const std::vector<TimeTick>& ticks) {
    std::vector<std::string> labels;
    for (const TimeTick& t : ticks) labels.push_back(t.label);
    return labels;
}

struct StepCase {
    PlotMillis span;
    int most;
    PlotMillis step;
};

TEST(RoundTimeStepTest, TheLeastRoundStepThatFitsTheTicksThereIsRoomFor) {
    // A step fits when span / step + 1, in whole numbers, is at most the limit: 59 s in 15 s steps
    // gives 3 + 1 = 4. The two longest spans take whole weeks: 1000 days with 8 ticks need 18
    // weeks, since 1000 / 126 + 1 = 8 while 17 weeks would give 9. A span of zero still gets a
    // step of one second, because the step is a divisor below.
    const StepCase cases[] = {
        {10 * kSecond, 11, kSecond},      {10 * kSecond, 5, 5 * kSecond},   {59 * kSecond, 4, 15 * kSecond},
        {10 * kMinute, 8, 2 * kMinute},   {10 * kMinute, 11, kMinute},      {10 * kMinute, 3, 5 * kMinute},
        {30 * kMinute, 8, 5 * kMinute},   {kHour, 8, 10 * kMinute},         {6 * kHour, 8, kHour},
        {24 * kHour, 8, 6 * kHour},       {24 * kHour, 5, 6 * kHour},       {3 * kDay, 8, 12 * kHour},
        {20 * kDay, 8, 7 * kDay},         {1000 * kDay, 8, 126 * kDay},     {0, 8, kSecond},
        {10 * kMinute, 0, 15 * kMinute},
    };
    for (const StepCase& c : cases) {
        const PlotMillis step = RoundTimeStep(c.span, c.most);
        EXPECT_EQ(step, c.step) << c.span << " ms, " << c.most << " ticks";
        // No step can meet a limit of 0, as the count is at least 1. The 15 minutes expected for
        // that case are what a limit of 1 needs: 10 / 15 + 1 = 1, while a step of 10 minutes gives
        // 2.
        if (c.most > 0) {
            EXPECT_LE(c.span / step + 1, c.most) << c.span;
        }
    }
}

TEST(RoundTimeTicksTest, TicksFallOnRoundTimesWhateverTheEndsOfTheSpan) {
    // The plot's old axis put its ticks at a sixth of the span: 21:26:37, 21:27:08...
    const auto ticks = RoundTimeTicks(At(17, 21, 26, 37, 250), At(17, 21, 36, 37, 250), 7, Locale{});
    // One-minute steps would allow 11 ticks where 7 fit, so the step is two minutes. Both ends lie
    // off the round times, which leaves five ticks, fewer than the limit.
    EXPECT_THAT(Labels(ticks), ElementsAre("21:28", "21:30", "21:32", "21:34", "21:36"));
    for (const TimeTick& t : ticks) EXPECT_EQ(t.wall % (2 * kMinute), 0) << t.label;

    // A tick on an end is kept.
    EXPECT_THAT(Labels(RoundTimeTicks(At(17, 10, 0, 0), At(17, 10, 0, 30), 4, Locale{})),
                ElementsAre("10:00:00", "10:00:10", "10:00:20", "10:00:30"));
    // The start lies one second after the end; the answer is an empty list, not an error.
    EXPECT_THAT(RoundTimeTicks(At(17, 10, 0, 1), At(17, 10, 0, 0), 4, Locale{}), ElementsAre()) << "an empty span";
}

TEST(RoundTimeTicksTest, LabelsShowTheSecondsTheDateAndTheSystemsFormatAsTheStepAsks) {
    Locale american;
    american.longTimeFormat = "h:mm:ss AP";
    american.shortDateFormat = "M/d/yyyy";
    struct Case {
        PlotMillis from, to;
        int most;
        Locale locale;
        std::vector<std::string> labels;
    };
    // The step decides the wording. Steps of 2 s show the seconds; steps of 10 minutes drop them
    // but keep the AM or PM; steps of 12 hours put the date on a line above the time; steps of a
    // week show the date alone. In the third case 6-hour steps would give 7 + 1 = 8 ticks, one
    // more than allowed.
    const Case cases[] = {
        {At(17, 9, 59, 58), At(17, 10, 0, 10), 7, Locale{}, {"09:59:58", "10:00:00", "10:00:02", "10:00:04", "10:00:06", "10:00:08", "10:00:10"}},
        {At(17, 11, 50, 0), At(17, 12, 20, 0), 4, american, {"11:50 AM", "12:00 PM", "12:10 PM", "12:20 PM"}},
        {At(17, 0, 0, 1), At(18, 23, 0, 0), 7, Locale{}, {"17.12.2026\n12:00", "18.12.2026\n00:00", "18.12.2026\n12:00"}},
        {At(1, 0, 0, 0), At(28, 0, 0, 0), 7, american, {"12/7/2026", "12/14/2026", "12/21/2026", "12/28/2026"}},
    };
    for (const Case& c : cases)
        EXPECT_THAT(Labels(RoundTimeTicks(c.from, c.to, c.most, c.locale)), ElementsAreArray(c.labels)) << c.labels.front();
}

TEST(RoundTimeTicksTest, WeeksBeginOnMonday) {
    const PlotMillis monday = At(14, 0, 0, 0);
    const auto ticks = RoundTimeTicks(At(1, 0, 0, 0), At(31, 0, 0, 0), 5, Locale{});
    // Without a tick the loop below would pass having checked nothing.
    ASSERT_FALSE(ticks.empty());
    // A tick before the reference Monday gives a negative difference, but its remainder is still
    // 0: 7 December is exactly -7 days away.
    for (const TimeTick& t : ticks) EXPECT_EQ((t.wall - monday) % (7 * kDay), 0) << t.label;
}

TEST(PatternWithoutSecondsTest, TheSecondsGoWithTheSeparatorBeforeThem) {
    // A quoted letter is plain text, not a field: in the last pattern 's' stays and the unquoted
    // ss goes. A pattern that has no seconds comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"HH:mm:ss", "HH:mm"}, {"h:mm:ss AP", "h:mm AP"}, {"HH.mm.ss", "HH.mm"},
        {"HH:mm", "HH:mm"},    {"H'h'mm's'ss", "H'h'mm's'"},
    };
    for (const auto& [pattern, without] : cases) EXPECT_EQ(PatternWithoutSeconds(pattern), without) << pattern;
}

}  // namespace
}  // namespace qv
