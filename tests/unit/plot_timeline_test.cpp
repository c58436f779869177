// The plot's time axis over a wall clock that is set back or forward: values stay
// in the order they were read, and the labels and the CSV read the wall clock.
#include "plot/plot_timeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fakes/virtual_clock.h"
#include "plot/csv_export.h"
#include "plot/plot_data.h"

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives a virtual clock whose wall time can jump while elapsed time runs on, and checks how the
// timeline keeps the two apart. Place gives a reading a plot time that grows with the elapsed
// time, and notes a step when the wall clock has moved far enough from it. WallAt and UtcOffsetAt
// use the noted steps to lead back from a plot time to what the clock showed. The last test sends
// such readings through PlotData and on to the CSV.
constexpr PlotMillis kSecond = 1000;
constexpr PlotMillis kHour = 3600 * kSecond;

// The last Sunday of October, shortly before the clocks go back from 03:00 to 02:00.
const TDateTime kBeforeFallBack = EncodeDateTime(2026, 10, 25, 2, 50, 0, 0);

TEST(PlotTimelineTest, ValuesAreInReadingOrderAndTheLabelsReadTheWallClock) {
    VirtualClock clock(kBeforeFallBack);
    clock.SetUtcOffset(120);
    PlotTimeline timeline;
    std::vector<PlotMillis> placed, walls;
    for (int i = 0; i < 40; ++i) {
        // The offset changes before the reading, so value 20 is the first under the new one. Its
        // plot time is 03:00:00, 20 times 30 s after 02:50, while its wall time is 02:00:00.
        if (i == 20) clock.ChangeUtcOffset(60);  // 03:00 becomes 02:00 again
        placed.push_back(timeline.Place(clock.Read()));
        // Taken before the clock moves on, so that walls[i] and placed[i] belong to the same
        // moment.
        walls.push_back(DateTimeToMilliseconds(clock.Now()));
        clock.Advance(30 * kSecond);
    }

    EXPECT_EQ(placed.front(), DateTimeToMilliseconds(kBeforeFallBack)) << "the first value sits at its wall time";
    for (std::size_t i = 1; i < placed.size(); ++i) EXPECT_EQ(placed[i] - placed[i - 1], 30 * kSecond) << i;
    for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(timeline.WallAt(placed[i]), walls[i]) << i;
    // A step holds the plot time from which it counts, the wall time minus the plot time there,
    // the wall time and the new offset in minutes. Here 02:00 minus 03:00 gives -kHour.
    EXPECT_THAT(timeline.Steps(), ElementsAre(ClockStep{placed[20], -kHour, walls[20], 60}));
    // One millisecond before the step the wall time is still 02:59:59.999: a step acts from its
    // own plot time on, not earlier.
    EXPECT_EQ(timeline.WallAt(placed[20] - 1), walls[19] + 30 * kSecond - 1) << "before the step, the old time";
    EXPECT_EQ(timeline.UtcOffsetAt(placed[0]), 120);
    EXPECT_EQ(timeline.UtcOffsetAt(placed[20] - 1), 120) << "before the step, the old offset";
    EXPECT_EQ(timeline.UtcOffsetAt(placed[20]), 60);
    EXPECT_EQ(timeline.UtcOffsetAt(placed[39]), 60);
}

TEST(PlotTimelineTest, SmallCorrectionsAreNotedOnlyOnceTheyAddUpToAStep) {
    VirtualClock clock(kBeforeFallBack);
    PlotTimeline timeline;
    const PlotMillis start = DateTimeToMilliseconds(kBeforeFallBack);
    // With nothing placed yet there is no elapsed time to count from, so the answer is the wall
    // time itself.
    EXPECT_EQ(timeline.PlotTimeOf(clock.Read()), start) << "before any value";
    timeline.Place(clock.Read());
    for (int i = 1; i <= 13; ++i) {
        clock.Advance(kHour);
        clock.StepWallClock(150);  // a time service's small corrections
        timeline.Place(clock.Read());
    }
    // The 13 corrections add up to 13 * 150 = 1950 ms, still too little for a step, so WallAt goes
    // on returning the uncorrected time.
    EXPECT_THAT(timeline.Steps(), IsEmpty()) << "1.95 s in all";
    EXPECT_EQ(timeline.WallAt(start + 13 * kHour), start + 13 * kHour);

    clock.Advance(kHour);
    clock.StepWallClock(150);
    const PlotMillis t = timeline.Place(clock.Read());
    EXPECT_EQ(t, start + 14 * kHour);
    // The 14th correction brings the sum to 2100 ms and a step is noted. It carries the whole
    // difference since the start, not just the last 150 ms.
    EXPECT_THAT(timeline.Steps(), ElementsAre(ClockStep{t, 2100, DateTimeToMilliseconds(clock.Now())}));

    clock.Advance(kSecond);
    clock.StepWallClock(-kHour);
    // The wall clock has gone back an hour, yet the plot time is one second further on. PlotTimeOf
    // leaves the steps alone, where Place would have noted this one.
    EXPECT_EQ(timeline.PlotTimeOf(clock.Read()), t + kSecond);
    EXPECT_EQ(timeline.Steps().size(), 1u) << "asking where a value would go notes nothing";
}

// The session's plot over the clocks going back: no zig-zag through the repeated
// hour, and the CSV gives each value the time the clock read.
TEST(PlotTimelineTest, TheSessionStaysInOrderOverABackwardStep) {
    VirtualClock clock(kBeforeFallBack);
    clock.SetUtcOffset(120);
    PlotData data;
    for (int i = 0; i < 40; ++i) {
        if (i == 20) clock.ChangeUtcOffset(60);  // summer time ends
        // The power is the index of the reading, so the values read back below show the order in
        // which they came.
        data.AddOutputPowerAndTemperature(clock.Read(), i, 25);
        clock.Advance(30 * kSecond);
    }

    const TimeSeries* power = data.Series(kOutputPowerKey);
    ASSERT_NE(power, nullptr);
    // Both ends of the range are included; otherwise fewer than 40 points would come back.
    const auto points = power->Points(power->FirstTime(), power->LastTime());
    ASSERT_EQ(points.size(), 40u);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].value, static_cast<double>(i));
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](auto& a, auto& b) { return a.t < b.t; }));
    EXPECT_EQ(data.Span()->last - data.Span()->first, 39 * 30 * kSecond);

    std::ostringstream csv;
    WriteCsv(csv, data, {kOutputPowerKey}, data.Span()->first, data.Span()->last);
    std::istringstream text(csv.str());
    std::vector<std::string> rows;
    for (std::string line; std::getline(text, line);) rows.push_back(line);
    // The header and 40 values, so row n holds value n - 1. Lines end in CR LF and getline takes
    // away the LF, which is why the expected rows end in \r.
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(rows[1], "2026-10-25T02:50:00.000+02:00,0\r");
    EXPECT_EQ(rows[20], "2026-10-25T02:59:30.000+02:00,19\r");
    // By wall time this row lies almost an hour before the one above it. With the offsets taken
    // off they are 00:59:30 and 01:00:00 UTC, 30 s apart.
    EXPECT_EQ(rows[21], "2026-10-25T02:00:00.000+01:00,20\r")
        << "the repeated hour, in the order it came and told apart by its offset";
    EXPECT_EQ(rows[40], "2026-10-25T02:09:30.000+01:00,39\r");
}

}  // namespace
}  // namespace qv
