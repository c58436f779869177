/*
 * Keeps a time-ordered series in two parts: a deque of single points and, older than those, a
 * vector of min/max buckets. Add and AddGap put a point into the deque; FoldOldPoints then hands
 * what is too old or too many to Fold, which widens the last bucket or starts a new one, and
 * MergeBucketPairs doubles the bucket width when there are too many. Points joins both parts for a
 * range, and Range and PointsForDrawing build on it. The binary searches rely on both parts
 * staying sorted by time.
 */
#include "time_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Division in C++ rounds toward zero, which would put times just before and just after zero into
// one bucket: with a width of 10000, -5000 / 10000 is 0, while this gives -1.
PlotMillis FloorDiv(PlotMillis a, PlotMillis b) {
    const PlotMillis q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool Earlier(const PlotPoint& a, const PlotPoint& b) { return a.t < b.t; }

}  // namespace

PlotPoint GapAt(PlotMillis t) { return {t, std::numeric_limits<double>::quiet_NaN()}; }

bool IsGap(const PlotPoint& p) { return std::isnan(p.value); }

bool PlotPoint::operator==(const PlotPoint& other) const {
    return t == other.t && (value == other.value || (IsGap(*this) && IsGap(other)));
}

// The lower bounds of 1 matter: a width of 0 would divide by zero in BucketIndex, no recent points
// would leave FoldOldPoints reading the front of an empty deque, and with no buckets allowed the
// merge loop in Fold would never end.
TimeSeries::TimeSeries(SeriesLimits limits) : limits_(limits), bucketWidth_(std::max<PlotMillis>(1, limits.firstBucketMs)) {
    limits_.recentMaxPoints = std::max<std::size_t>(1, limits_.recentMaxPoints);
    limits_.maxBuckets = std::max<std::size_t>(1, limits_.maxBuckets);
}

PlotMillis TimeSeries::BucketIndex(PlotMillis t) const { return FloorDiv(t, bucketWidth_); }

PlotMillis TimeSeries::FirstTime() const {
    if (!buckets_.empty()) return std::min(buckets_.front().tMin, buckets_.front().tMax);
    return recent_.front().t;
}

PlotMillis TimeSeries::LastTime() const {
    if (!recent_.empty()) return recent_.back().t;
    return std::max(buckets_.back().tMin, buckets_.back().tMax);
}

void TimeSeries::Add(PlotMillis t, double value) {
    if (!buckets_.empty() && t < std::max(buckets_.back().tMin, buckets_.back().tMax)) return;
    const PlotPoint p{t, value};
    // A late point goes behind those with the same time, so points of equal time stay in the order
    // they came.
    if (recent_.empty() || t >= recent_.back().t)
        recent_.push_back(p);
    else
        recent_.insert(std::upper_bound(recent_.begin(), recent_.end(), p, Earlier), p);
    FoldOldPoints();
}

bool TimeSeries::EndsInGap() const {
    if (!recent_.empty()) return IsGap(recent_.back());
    return !buckets_.empty() && buckets_.back().gapAfter;
}

void TimeSeries::AddGap(PlotMillis t) {
    if (Empty() || EndsInGap()) return;
    // The gap is never placed before the newest point, which keeps recent_ sorted even when t lies
    // behind it.
    recent_.push_back(GapAt(std::max(t, LastTime())));
    FoldOldPoints();
}

void TimeSeries::FoldOldPoints() {
    // At least one point is always left by the count limit, so front() and back() stay valid
    // through the loop.
    while (recent_.size() > limits_.recentMaxPoints || recent_.front().t < recent_.back().t - limits_.recentSpanMs) {
        Fold(recent_.front());
        recent_.pop_front();
    }
}

void TimeSeries::Fold(const PlotPoint& p) {
    // A gap takes no bucket of its own; it becomes a flag on the last one. A NaN passed to Add
    // counts as a gap here too.
    if (IsGap(p)) {
        // A gap before every value kept breaks nothing.
        if (!buckets_.empty()) buckets_.back().gapAfter = true;
        return;
    }
    // After a gap a new bucket begins even within the same width, so the gap stays between them.
    if (!buckets_.empty() && !buckets_.back().gapAfter && BucketIndex(buckets_.back().tMin) == BucketIndex(p.t)) {
        // Points arrive in time order and the comparisons are strict, so an extreme reached twice
        // keeps its first time. At width 10000, 5 at 21000 and then 3 at 24000 share index 2: the
        // minimum becomes 3 at 24000, the maximum stays 5 at 21000.
        Bucket& b = buckets_.back();
        if (p.value < b.min) b.min = p.value, b.tMin = p.t;
        if (p.value > b.max) b.max = p.value, b.tMax = p.t;
        return;
    }
    // Room for one more than allowed, as the new bucket is added before the merge brings the count
    // down.
    if (buckets_.empty()) buckets_.reserve(limits_.maxBuckets + 1);
    buckets_.push_back(Bucket{p.t, p.t, p.value, p.value});
    while (buckets_.size() > limits_.maxBuckets) MergeBucketPairs();
}

// Bucket edges are multiples of the width, so the two halves of a bucket twice as
// wide are whole buckets of the old width: a merge never splits one.
void TimeSeries::MergeBucketPairs() {
    bucketWidth_ *= 2;
    // The vector is compacted in place: kept never runs ahead of i, so no bucket is overwritten
    // before it is read. At a new width of 20000, buckets from 0 and 10000 become one, while those
    // from 10000 and 20000 stay apart.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const Bucket& b = buckets_[i];
        if (kept > 0 && BucketIndex(buckets_[kept - 1].tMin) == BucketIndex(b.tMin)) {
            Bucket& into = buckets_[kept - 1];
            if (b.min < into.min) into.min = b.min, into.tMin = b.tMin;
            if (b.max > into.max) into.max = b.max, into.tMax = b.tMax;
            into.gapAfter = b.gapAfter;  // a gap between the two is lost with the detail
        } else {
            buckets_[kept++] = b;
        }
    }
    buckets_.resize(kept);
}

void TimeSeries::AppendBucketPoints(const Bucket& b, std::vector<PlotPoint>& out) {
    if (b.tMin == b.tMax) {
        out.push_back({b.tMin, b.min});
    } else if (b.tMin < b.tMax) {
        out.push_back({b.tMin, b.min});
        out.push_back({b.tMax, b.max});
    } else {
        out.push_back({b.tMax, b.max});
        out.push_back({b.tMin, b.min});
    }
    if (b.gapAfter) out.push_back(GapAt(std::max(b.tMin, b.tMax)));
}

std::vector<PlotPoint> TimeSeries::Points(PlotMillis from, PlotMillis to) const {
    std::vector<PlotPoint> out;
    if (from > to) return out;
    // Finds the first bucket whose later extreme is not before the range. Its earlier one may
    // still be, so each point is tested again below.
    auto firstBucket = std::lower_bound(buckets_.begin(), buckets_.end(), from,
                                        [](const Bucket& b, PlotMillis t) { return std::max(b.tMin, b.tMax) < t; });
    std::vector<PlotPoint> pair;
    for (auto b = firstBucket; b != buckets_.end() && std::min(b->tMin, b->tMax) <= to; ++b) {
        pair.clear();
        AppendBucketPoints(*b, pair);
        for (const PlotPoint& p : pair)
            if (p.t >= from && p.t <= to) out.push_back(p);
    }
    auto first = std::lower_bound(recent_.begin(), recent_.end(), PlotPoint{from, 0}, Earlier);
    for (auto p = first; p != recent_.end() && p->t <= to; ++p) out.push_back(*p);
    return out;
}

std::optional<PlotPoint> TimeSeries::PointBefore(PlotMillis t) const {
    // The recent points are newer than the buckets, so they are searched first. The 0 is only a
    // filler, as Earlier looks at the time alone.
    auto r = std::lower_bound(recent_.begin(), recent_.end(), PlotPoint{t, 0}, Earlier);
    if (r != recent_.begin()) return *(r - 1);
    auto b = std::lower_bound(buckets_.begin(), buckets_.end(), t,
                              [](const Bucket& x, PlotMillis u) { return std::min(x.tMin, x.tMax) < u; });
    if (b == buckets_.begin()) return std::nullopt;
    std::vector<PlotPoint> points;
    AppendBucketPoints(*(b - 1), points);
    // The first is before t; a later one may be too.
    std::size_t i = 0;
    while (i + 1 < points.size() && points[i + 1].t < t) ++i;
    // This may be the bucket's gap point, and then no line is drawn into the range from the left.
    return points[i];
}

std::optional<PlotPoint> TimeSeries::PointAfter(PlotMillis t) const {
    // The buckets are older, so here they come first, the other way round from PointBefore.
    auto b = std::upper_bound(buckets_.begin(), buckets_.end(), t,
                              [](PlotMillis u, const Bucket& x) { return u < std::max(x.tMin, x.tMax); });
    if (b != buckets_.end()) {
        std::vector<PlotPoint> points;
        AppendBucketPoints(*b, points);
        // The bucket's latest time is after t.
        for (const PlotPoint& p : points)
            if (p.t > t) return p;
    }
    auto r = std::upper_bound(recent_.begin(), recent_.end(), PlotPoint{t, 0}, Earlier);
    if (r != recent_.end()) return *r;
    return std::nullopt;
}

std::vector<PlotPoint> TimeSeries::PointsForDrawing(PlotMillis from, PlotMillis to, std::size_t maxPoints) const {
    const std::vector<PlotPoint> inner = Points(from, to);
    std::vector<PlotPoint> out;
    out.reserve(std::min(inner.size(), maxPoints) + 2);
    if (auto before = PointBefore(from)) out.push_back(*before);
    const std::size_t slices = maxPoints / 2;
    if (slices == 0 || inner.size() <= maxPoints) {
        out.insert(out.end(), inner.begin(), inner.end());
    } else {
        // Both ends belong to the range, hence the + 1: from 0 to 999 with 5 slices gives 200 ms
        // each, and 999 falls into slice 4, not into a sixth one.
        const double sliceMs = static_cast<double>(to - from + 1) / static_cast<double>(slices);
        auto sliceOf = [&](const PlotPoint& p) { return static_cast<std::size_t>(static_cast<double>(p.t - from) / sliceMs); };
        for (std::size_t i = 0; i < inner.size();) {
            if (IsGap(inner[i])) {
                out.push_back(inner[i++]);
                continue;
            }
            const std::size_t slice = sliceOf(inner[i]);
            // The run ends at a gap or at the next slice. It holds at least inner[i], so i moves
            // on each time round.
            std::size_t lo = i, hi = i, j = i;
            for (; j < inner.size() && !IsGap(inner[j]) && sliceOf(inner[j]) == slice; ++j) {
                if (inner[j].value < inner[lo].value) lo = j;
                if (inner[j].value > inner[hi].value) hi = j;
            }
            // The lower index goes out first, which keeps time order whichever of the two extremes
            // came first.
            out.push_back(inner[std::min(lo, hi)]);
            if (lo != hi) out.push_back(inner[std::max(lo, hi)]);
            i = j;
        }
    }
    if (auto after = PointAfter(to)) out.push_back(*after);
    return out;
}

std::optional<ValueRange> TimeSeries::Range(PlotMillis from, PlotMillis to) const {
    std::optional<ValueRange> range;
    for (const PlotPoint& p : Points(from, to)) {
        // A gap's NaN must not start the range: comparisons with NaN are false, so it would stay
        // there.
        if (IsGap(p)) continue;
        if (!range) range = ValueRange{p.value, p.value};
        range->min = std::min(range->min, p.value);
        range->max = std::max(range->max, p.value);
    }
    return range;
}

}  // namespace qv
