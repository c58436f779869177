/*
 * Maps clock readings to plot times by their monotonic distance from the first reading, and plot
 * times back to wall time through the noted steps. Place sets the anchor and appends steps; the
 * lookups search those steps by halving, which relies on readings being placed in monotonic order.
 */
#include "plot_timeline.h"

#include <algorithm>

namespace qv {

PlotMillis PlotTimeline::PlotTimeOf(const ClockReading& reading) const {
    if (!anchor_) return DateTimeToMilliseconds(reading.wall);
    return anchor_->plot + (reading.monotonicMs - anchor_->monotonicMs);
}

PlotMillis PlotTimeline::Place(const ClockReading& reading) {
    const PlotMillis wall = DateTimeToMilliseconds(reading.wall);
    if (!anchor_) {
        anchor_ = Anchor{wall, reading.monotonicMs, reading.utcOffsetMinutes};
        return wall;
    }
    const PlotMillis t = PlotTimeOf(reading);
    // With the anchor at 10:00:00, a reading 60 s later whose wall clock says 11:01:00 has t =
    // 10:01:00 and moved = 3600000, a step. The comparison is with the last step, not the last
    // value, so slow drift adds up until it reaches the tolerance.
    const PlotMillis moved = (wall - t) - wallMinusPlot_;
    const bool offsetChanged = reading.utcOffsetMinutes != UtcOffsetAt(t);
    if (moved >= kStepToleranceMs || moved <= -kStepToleranceMs || offsetChanged) {
        wallMinusPlot_ = wall - t;
        steps_.push_back(ClockStep{t, moved, wall, reading.utcOffsetMinutes});
    }
    return t;
}

int PlotTimeline::UtcOffsetAt(PlotMillis t) const {
    const auto after = std::upper_bound(steps_.begin(), steps_.end(), t,
                                        [](PlotMillis u, const ClockStep& s) { return u < s.at; });
    if (after == steps_.begin()) return anchor_ ? anchor_->utcOffsetMinutes : 0;
    return (after - 1)->utcOffsetMinutes;
}

PlotMillis PlotTimeline::WallAt(PlotMillis t) const {
    const auto after = std::upper_bound(steps_.begin(), steps_.end(), t,
                                        [](PlotMillis u, const ClockStep& s) { return u < s.at; });
    // A step counts from its own plot time on; before the first one, plot time and wall time are
    // the same.
    if (after == steps_.begin()) return t;
    const ClockStep& step = *(after - 1);
    return step.wallAt + (t - step.at);
}

}  // namespace qv
