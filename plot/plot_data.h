// What the plot keeps of a session or of a record file: one bounded series per
// quantity, the output power and temperature, and each recorded monitor value of
// each SLD. Free of any window toolkit; the plot window only draws from it.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "plot_timeline.h"
#include "time_series.h"

namespace qv {

enum class PlotQuantity { OutputPower, Temperature, Monitor };

struct SeriesKey {
    PlotQuantity quantity = PlotQuantity::OutputPower;
    int sld = 0;  // 1..4 for a monitor value
    int row = 0;  // its monitor row, 1..8
    auto operator<=>(const SeriesKey&) const = default;
};

inline constexpr SeriesKey kOutputPowerKey{PlotQuantity::OutputPower};
inline constexpr SeriesKey kTemperatureKey{PlotQuantity::Temperature};
inline SeriesKey MonitorKey(int sld, int row) { return {PlotQuantity::Monitor, sld, row}; }

// Name, units and format of monitor row 1..8 as every SLD has it; a row out of
// range gives the nearest one.
const TChannelParametr& MonitorRow(int row);
// "Output power", "Temperature", or "SLD 2 T_REAL".
std::string SeriesName(const SeriesKey& key);
// "mW", "C", or the monitor row's units ("Ohm").
std::string SeriesUnits(const SeriesKey& key);

struct TimeSpan {
    PlotMillis first = 0;
    PlotMillis last = 0;
};

// A wall-clock time in the plot's milliseconds.
PlotMillis ToPlotMillis(TDateTime t);

class PlotData {
public:
    explicit PlotData(SeriesLimits limits = {});

    // Values read at `at`, placed on the timeline.
    void AddOutputPowerAndTemperature(const ClockReading& at, double powerMw, double temperatureC);
    void AddMonitorValue(const ClockReading& at, int sld, int row, double value);
    // A value at plot time t.
    void Add(const SeriesKey& key, PlotMillis t, double value);
    // No value of the series was read from its newest point until `at`: its line breaks there.
    void AddGap(const SeriesKey& key, const ClockReading& at);

    // Where values go on the time axis, and what the wall clock read there.
    const PlotTimeline& Timeline() const { return timeline_; }
    PlotMillis Place(const ClockReading& at) { return timeline_.Place(at); }

    // The series, or null while it has no point.
    const TimeSeries* Series(const SeriesKey& key) const;
    std::vector<SeriesKey> Keys() const;
    // From the oldest to the newest point of any series; none while empty.
    std::optional<TimeSpan> Span() const;
    // Counts every point added, so a view redraws only when there is something new.
    std::uint64_t Generation() const { return generation_; }

private:
    SeriesLimits limits_;
    PlotTimeline timeline_;
    std::map<SeriesKey, TimeSeries> series_;
    std::uint64_t generation_ = 0;
};

}  // namespace qv
