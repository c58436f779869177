#include "plot/time_series.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/datetime.h"

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr PlotMillis kSecond = 1000;
constexpr PlotMillis kHour = 3600 * kSecond;
const PlotMillis kStart = DateTimeToMilliseconds(EncodeDateTime(2026, 12, 15, 10, 0, 0, 0));

// Deterministic values that wander up and down.
double Wander(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 16) / 65536.0 * 100.0 - 50.0;
}

std::vector<PlotPoint> AllPoints(const TimeSeries& s) { return s.Points(s.FirstTime(), s.LastTime()); }

TEST(TimeSeriesTest, KeepsEveryPointOfTheNewestSpanAtFullResolution) {
    TimeSeries series;
    std::vector<PlotPoint> added;
    for (PlotMillis t = kStart; t < kStart + 30 * 60 * kSecond; t += 450) {
        added.push_back({t, static_cast<double>(t % 977)});
        series.Add(added.back().t, added.back().value);
    }

    EXPECT_EQ(series.BucketCount(), 0u);
    EXPECT_EQ(AllPoints(series), added);
    EXPECT_EQ(series.Points(kStart + 900, kStart + 1800), (std::vector<PlotPoint>{added[2], added[3], added[4]}));
}

// Folded buckets must hold exactly the lowest and highest value of their slice of
// time, each at the time it first occurred, whatever merges it took to get there.
TEST(TimeSeriesTest, FoldedBucketsHoldEachSlicesFirstLowestAndHighestValueAtItsTime) {
    SeriesLimits limits;
    limits.recentSpanMs = 50;
    limits.recentMaxPoints = 1000;
    limits.firstBucketMs = 10;
    limits.maxBuckets = 8;
    TimeSeries series(limits);
    std::vector<PlotPoint> added;
    std::uint32_t state = 7;
    for (PlotMillis t = 0; t < 1000; t += 3) {
        // Repeated values test which of equal extremes is kept.
        const double value = std::round(Wander(state) / 20.0);
        added.push_back({t, value});
        series.Add(t, value);
    }

    const PlotMillis width = series.BucketWidth();
    EXPECT_GT(width, limits.firstBucketMs) << "the buckets had to merge";
    EXPECT_LE(series.BucketCount(), limits.maxBuckets);
    const PlotMillis firstRecent = series.LastTime() - static_cast<PlotMillis>(series.RecentCount() - 1) * 3;
    // Brute force: the first lowest and highest point of each slice of the final width.
    std::map<PlotMillis, std::pair<PlotPoint, PlotPoint>> slices;
    for (const PlotPoint& p : added) {
        if (p.t >= firstRecent) break;
        auto [it, fresh] = slices.try_emplace(p.t / width, p, p);
        if (fresh) continue;
        if (p.value < it->second.first.value) it->second.first = p;
        if (p.value > it->second.second.value) it->second.second = p;
    }
    std::vector<PlotPoint> expected;
    for (const auto& [slice, extremes] : slices) {
        const auto& [low, high] = extremes;
        if (low.t == high.t) {
            expected.push_back(low);
        } else {
            expected.push_back(low.t < high.t ? low : high);
            expected.push_back(low.t < high.t ? high : low);
        }
    }
    for (const PlotPoint& p : added)
        if (p.t >= firstRecent) expected.push_back(p);

    EXPECT_EQ(AllPoints(series), expected);
}

// A week at the poll cycle's pace (a temperature reply about every 450 ms): the
// kept points stay within the limits, the session's start is still covered, and
// its extremes survive at their times.
TEST(TimeSeriesTest, LongSessionStaysWithinItsLimitsAndKeepsItsExtremes) {
    TimeSeries series;
    const SeriesLimits& limits = series.Limits();
    std::uint32_t state = 1;
    const PlotMillis end = kStart + 7 * 24 * kHour;
    const PlotMillis spikeAt = kStart + 30 * kHour + 450;
    const PlotMillis dipAt = kStart + 100 * kHour;
    std::size_t largestKept = 0;
    for (PlotMillis t = kStart; t < end; t += 450) {
        double value = Wander(state);
        if (t == spikeAt) value = 1000;
        if (t == dipAt) value = -1000;
        series.Add(t, value);
        largestKept = std::max(largestKept, series.RecentCount() + 2 * series.BucketCount());
    }

    EXPECT_LE(series.RecentCount(), limits.recentMaxPoints);
    EXPECT_LE(series.BucketCount(), limits.maxBuckets);
    EXPECT_LE(largestKept, limits.recentMaxPoints + 2 * limits.maxBuckets);
    EXPECT_LT(series.FirstTime() - kStart, series.BucketWidth()) << "in the oldest bucket";
    EXPECT_GE(series.LastTime(), end - 450);
    // The newest hour at full resolution: 8000 points at 450 ms.
    EXPECT_EQ(series.Points(series.LastTime() - kHour + 1, series.LastTime()).size(), static_cast<std::size_t>(kHour / 450));
    EXPECT_THAT(series.Points(spikeAt, spikeAt), ElementsAre(PlotPoint{spikeAt, 1000}));
    EXPECT_THAT(series.Points(dipAt, dipAt), ElementsAre(PlotPoint{dipAt, -1000}));
    const auto range = series.Range(series.FirstTime(), series.LastTime());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->min, -1000);
    EXPECT_EQ(range->max, 1000);
}

TEST(TimeSeriesTest, FullResolutionIsAlsoBoundedByCountWhenPointsComeFast) {
    SeriesLimits limits;
    limits.recentMaxPoints = 100;
    TimeSeries series(limits);
    for (int i = 0; i < 10000; ++i) series.Add(kStart + i, i);

    EXPECT_EQ(series.RecentCount(), 100u);
    EXPECT_EQ(series.FirstTime(), kStart);
    EXPECT_EQ(series.LastTime(), kStart + 9999);
}

TEST(TimeSeriesTest, LatePointTakesItsPlaceInTimeAndOneOlderThanFoldedDataIsDropped) {
    SeriesLimits limits;
    limits.recentSpanMs = 10 * kSecond;
    TimeSeries series(limits);
    series.Add(kStart, 1);
    series.Add(kStart + 2 * kSecond, 2);
    series.Add(kStart + 1 * kSecond, 3);  // late, but newer than anything folded
    EXPECT_THAT(AllPoints(series),
                ElementsAre(PlotPoint{kStart, 1}, PlotPoint{kStart + kSecond, 3}, PlotPoint{kStart + 2 * kSecond, 2}));

    series.Add(kStart + 60 * kSecond, 4);  // the first three fold
    series.Add(kStart + 500, 5);           // older than what is folded: dropped
    EXPECT_EQ(series.Points(kStart, kStart + kSecond), (std::vector<PlotPoint>{{kStart, 1}, {kStart + kSecond, 3}}));
    EXPECT_EQ(series.LastTime(), kStart + 60 * kSecond);
}

TEST(TimeSeriesTest, DrawingPointsKeepEachSlicesExtremesAndReachPastTheEdges) {
    TimeSeries series;
    for (int i = 0; i <= 2000; ++i) series.Add(kStart + i * kSecond, i % 2 == 0 ? i : -i);
    series.Add(kStart + 1001 * kSecond + 500, 5000);  // a spike between two points

    const PlotMillis from = kStart + 100 * kSecond;
    const PlotMillis to = kStart + 1900 * kSecond;
    const std::vector<PlotPoint> drawn = series.PointsForDrawing(from, to, 100);

    EXPECT_LE(drawn.size(), 102u);
    EXPECT_EQ(drawn.front(), (PlotPoint{from - kSecond, -99})) << "the neighbour before the range";
    EXPECT_EQ(drawn.back(), (PlotPoint{to + kSecond, -1901})) << "the neighbour after it";
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(), [](auto& a, auto& b) { return a.t < b.t; }));
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), PlotPoint{kStart + 1001 * kSecond + 500, 5000}), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), PlotPoint{kStart + 1900 * kSecond, 1900}), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), PlotPoint{kStart + 1899 * kSecond, -1899}), drawn.end());

    // Few enough points come back as they are.
    EXPECT_EQ(series.PointsForDrawing(from, from + 2 * kSecond, 100).size(), 5u);
}

TEST(TimeSeriesTest, RangeOfATimeWithoutPointsIsNone) {
    TimeSeries series;
    EXPECT_TRUE(series.Empty());
    series.Add(kStart, 3);
    series.Add(kStart + kSecond, -2);
    EXPECT_FALSE(series.Range(kStart + 1, kStart + 999));
    const auto range = series.Range(kStart, kStart + kSecond);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->min, -2);
    EXPECT_EQ(range->max, 3);
    EXPECT_THAT(series.Points(kStart + 1, kStart), IsEmpty());
}

// --- gaps: where no value was read ----------------------------------------------

bool HasGap(const std::vector<PlotPoint>& points) { return std::any_of(points.begin(), points.end(), IsGap); }

TEST(TimeSeriesGapTest, AGapLiesBetweenTheValuesBeforeAndAfterItAndHoldsNoValue) {
    TimeSeries series;
    series.AddGap(kStart);  // nothing to break yet
    EXPECT_TRUE(series.Empty());
    series.Add(kStart, 12.3);
    series.AddGap(kStart + 5 * kSecond);
    series.AddGap(kStart + 6 * kSecond);  // still away: one gap
    EXPECT_TRUE(series.EndsInGap());
    series.Add(kStart + 61 * kSecond, 25.0);
    EXPECT_FALSE(series.EndsInGap());

    EXPECT_THAT(AllPoints(series), ElementsAre(PlotPoint{kStart, 12.3}, GapAt(kStart + 5 * kSecond),
                                               PlotPoint{kStart + 61 * kSecond, 25.0}));
    EXPECT_FALSE((PlotPoint{kStart, 12.3} == GapAt(kStart)));
    const auto range = series.Range(kStart, kStart + 61 * kSecond);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->min, 12.3);
    EXPECT_EQ(range->max, 25.0);
    EXPECT_FALSE(series.Range(kStart + 1, kStart + 60 * kSecond)) << "a gap alone is no value";
    // The gap is there for drawing too, also as the neighbour of a range.
    EXPECT_THAT(series.PointsForDrawing(kStart, kStart + 61 * kSecond, 100),
                ElementsAre(PlotPoint{kStart, 12.3}, GapAt(kStart + 5 * kSecond), PlotPoint{kStart + 61 * kSecond, 25.0}));
    EXPECT_THAT(series.PointsForDrawing(kStart + 10 * kSecond, kStart + 61 * kSecond, 100),
                ElementsAre(GapAt(kStart + 5 * kSecond), PlotPoint{kStart + 61 * kSecond, 25.0}));
}

// Where many points share one slice of the drawing, the gap still breaks it:
// the slice's extremes are taken on either side of it.
TEST(TimeSeriesGapTest, DrawingManyPointsKeepsEveryGap) {
    TimeSeries series;
    for (int i = 0; i < 1000; ++i) series.Add(kStart + i * kSecond, i % 2 == 0 ? 1 : 2);
    series.AddGap(kStart + 1000 * kSecond);
    for (int i = 1061; i < 2000; ++i) series.Add(kStart + i * kSecond, i % 2 == 0 ? 3 : 4);

    const std::vector<PlotPoint> drawn = series.PointsForDrawing(kStart, kStart + 2000 * kSecond, 20);
    const auto gap = std::find_if(drawn.begin(), drawn.end(), IsGap);
    ASSERT_NE(gap, drawn.end());
    EXPECT_EQ(gap->t, kStart + 1000 * kSecond);
    EXPECT_TRUE(std::all_of(drawn.begin(), gap, [](const PlotPoint& p) { return p.value <= 2; }));
    EXPECT_TRUE(std::all_of(gap + 1, drawn.end(), [](const PlotPoint& p) { return p.value >= 3; }));
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), IsGap), 1);
}

// A gap older than the full-resolution span stays between the buckets it lies
// between, until those two merge.
TEST(TimeSeriesGapTest, AGapSurvivesFolding) {
    SeriesLimits limits;
    limits.recentSpanMs = 60 * kSecond;
    limits.firstBucketMs = 10 * kSecond;
    limits.maxBuckets = 100;
    TimeSeries series(limits);
    for (int i = 0; i < 20; ++i) series.Add(kStart + i * kSecond, 1);
    series.AddGap(kStart + 23 * kSecond);
    for (int i = 25; i < 40; ++i) series.Add(kStart + i * kSecond, 2);
    for (int i = 40; i < 300; ++i) series.Add(kStart + i * kSecond, 3);  // the first minutes fold
    ASSERT_GT(series.BucketCount(), 0u);

    const std::vector<PlotPoint> old = series.Points(kStart, kStart + 39 * kSecond);
    ASSERT_TRUE(HasGap(old));
    const auto gap = std::find_if(old.begin(), old.end(), IsGap);
    EXPECT_TRUE(std::all_of(old.begin(), gap, [](const PlotPoint& p) { return p.value == 1; }));
    EXPECT_TRUE(std::all_of(gap + 1, old.end(), [](const PlotPoint& p) { return p.value == 2; }));
    EXPECT_TRUE(HasGap(series.PointsForDrawing(kStart + 10 * kSecond, kStart + 100 * kSecond, 50)));

    // When a long session merges the buckets around it, the detail and the gap go together.
    for (int i = 300; i < 20000; ++i) series.Add(kStart + i * kSecond, 3);
    EXPECT_LE(series.BucketCount(), limits.maxBuckets);
    EXPECT_FALSE(HasGap(AllPoints(series)));
}

}  // namespace
}  // namespace qv
