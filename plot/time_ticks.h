// Ticks of the plot's time axis on round times of the clock: every 10 s, 30 s,
// 1 min, 5 min, 1 h... as the span shown asks, labelled in the system's time
// format (without the seconds when no tick falls between minutes, with the date
// when the span reaches past a day).
#pragma once

#include <string>
#include <vector>

#include "platform/formatting.h"
#include "time_series.h"

namespace qv {

struct TimeTick {
    PlotMillis wall = 0;  // local milliseconds, as ToPlotMillis counts them
    std::string label;
    bool operator==(const TimeTick&) const = default;
};

// The least round step that puts at most `most` ticks on a span of `span`
// milliseconds (at least one second; whole days, then weeks, past a day).
PlotMillis RoundTimeStep(PlotMillis span, int most);

// The ticks between the wall times from and to (both included): multiples of
// the round step counted from local midnight, weeks from Monday.
std::vector<TimeTick> RoundTimeTicks(PlotMillis from, PlotMillis to, int most, const Locale& locale);

// The locale's time pattern without its seconds (and the separator before
// them): "HH:mm:ss" gives "HH:mm", "h:mm:ss AP" gives "h:mm AP".
std::string PatternWithoutSeconds(const std::string& timePattern);

}  // namespace qv
