// Where a value goes on the plot's time axis. Values are placed by the monotonic
// clock, so the plot runs forward in the order the values were read whatever the
// wall clock does; the axis is labelled with the wall clock's time. When the
// wall clock is set back or forward (a daylight-saving change, a time service's
// correction) the timeline notes the step: from there on the labels read the
// clock's new time, and the window says what happened. A change of the clock's
// offset from UTC is a step too, so each time keeps the offset it was read with.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "time_series.h"

namespace qv {

struct ClockStep {
    PlotMillis at = 0;      // the plot time of the first value read after the step
    PlotMillis byMs = 0;    // how far the wall clock moved: negative when set back
    PlotMillis wallAt = 0;  // the wall clock's time at `at`, after the step
    int utcOffsetMinutes = 0;  // the wall clock's offset from UTC after the step
    bool operator==(const ClockStep&) const = default;
};

class PlotTimeline {
public:
    // A wall clock that differs from the monotonic one by less than this has
    // only drifted, not been set.
    static constexpr PlotMillis kStepToleranceMs = 2000;

    // The plot time of a value read at `reading`, noting a step of the wall clock
    // since the last value. The first value sits at its wall-clock time.
    PlotMillis Place(const ClockReading& reading);
    // The plot time a value read now would get, noting nothing.
    PlotMillis PlotTimeOf(const ClockReading& reading) const;
    // The wall clock's time (local milliseconds, like ToPlotMillis) at plot time t.
    PlotMillis WallAt(PlotMillis t) const;
    // The wall clock's offset from UTC at plot time t, as its readings gave it.
    int UtcOffsetAt(PlotMillis t) const;
    // Every step noted, oldest first.
    const std::vector<ClockStep>& Steps() const { return steps_; }

private:
    struct Anchor {
        PlotMillis plot = 0;
        std::int64_t monotonicMs = 0;
        int utcOffsetMinutes = 0;
    };
    std::optional<Anchor> anchor_;
    PlotMillis wallMinusPlot_ = 0;  // since the last step
    std::vector<ClockStep> steps_;
};

}  // namespace qv
