// One measured quantity over time, in bounded memory. The newest points are kept
// at full resolution; points older than that span are folded into min/max
// buckets, and when there would be more buckets than allowed, neighbouring pairs
// merge into buckets of twice the width. A session of any length thus keeps a
// fixed number of points per series, losing detail only in its oldest part, and
// every peak and dip survives as a bucket's minimum or maximum at its own time.
//
// Where no value was read (the instrument away, recording paused or stopped) the
// series holds a gap: a point without a value, at which a line breaks. Gaps in
// the folded part survive between buckets until two buckets around one merge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace qv {

// Milliseconds since the epoch of TDateTime, in local time: the plot's time axis
// (see PlotTimeline for how it stays in order when the wall clock is set).
using PlotMillis = std::int64_t;

struct PlotPoint {
    PlotMillis t = 0;
    double value = 0;  // NaN: a gap
    // Two gaps at one time are the same point, though NaN equals nothing.
    bool operator==(const PlotPoint& other) const;
};

// A point where no value was read: lines break there.
PlotPoint GapAt(PlotMillis t);
bool IsGap(const PlotPoint& p);

struct SeriesLimits {
    PlotMillis recentSpanMs = 3600 * 1000;   // full resolution for the newest hour...
    std::size_t recentMaxPoints = 16384;     // ...but never more points than this
    PlotMillis firstBucketMs = 10 * 1000;    // width of the buckets older points fold into
    std::size_t maxBuckets = 4096;           // reached: the buckets merge in pairs
};

struct ValueRange {
    double min = 0;
    double max = 0;
};

class TimeSeries {
public:
    explicit TimeSeries(SeriesLimits limits = {});

    // Points come in time order. One older than what has been folded already (a
    // clock set back by more than the full-resolution span) is dropped; one older
    // than the newest kept point takes its place in time order.
    void Add(PlotMillis t, double value);
    // No value was read from the newest point up to t. Nothing to break while the
    // series is empty or already ends in a gap.
    void AddGap(PlotMillis t);

    bool Empty() const { return recent_.empty() && buckets_.empty(); }
    PlotMillis FirstTime() const;  // only when not empty
    PlotMillis LastTime() const;

    // The points from `from` to `to`, both included, in time order: every kept
    // point where the resolution is full, a bucket's minimum and maximum (each at
    // its own time; one point when both are the same) where it is folded; and
    // each gap there as a gap point.
    std::vector<PlotPoint> Points(PlotMillis from, PlotMillis to) const;
    // The same for drawing: with the nearest point on either side of the range,
    // so that lines run to the edges, and at most about maxPoints of them: when
    // there are more, each of maxPoints / 2 equal slices of the range keeps its
    // lowest and highest point on either side of every gap, and the gap.
    std::vector<PlotPoint> PointsForDrawing(PlotMillis from, PlotMillis to, std::size_t maxPoints) const;
    // Lowest and highest value from `from` to `to`; none when no value lies there.
    std::optional<ValueRange> Range(PlotMillis from, PlotMillis to) const;

    // No value has been read since the newest point.
    bool EndsInGap() const;

    std::size_t RecentCount() const { return recent_.size(); }
    std::size_t BucketCount() const { return buckets_.size(); }
    PlotMillis BucketWidth() const { return bucketWidth_; }
    const SeriesLimits& Limits() const { return limits_; }

private:
    struct Bucket {
        PlotMillis tMin = 0, tMax = 0;  // times of the lowest and highest value
        double min = 0, max = 0;
        bool gapAfter = false;  // no value was read between this bucket and the next point
    };

    // The nearest kept point before t, and after t.
    std::optional<PlotPoint> PointBefore(PlotMillis t) const;
    std::optional<PlotPoint> PointAfter(PlotMillis t) const;
    void FoldOldPoints();
    void Fold(const PlotPoint& p);
    void MergeBucketPairs();
    PlotMillis BucketIndex(PlotMillis t) const;
    // The bucket's lowest and highest point in time order, then its gap.
    static void AppendBucketPoints(const Bucket& b, std::vector<PlotPoint>& out);

    SeriesLimits limits_;
    std::vector<Bucket> buckets_;  // oldest first, before every recent point
    std::deque<PlotPoint> recent_;
    PlotMillis bucketWidth_;
};

}  // namespace qv
