/*
 * Sorts values into one TimeSeries per key, created when the key's first value arrives. A clock
 * reading first goes through the timeline, which turns it into a plot time, and Add then stores
 * the point. Adding a point or a gap raises the generation, while the lookups pass over series
 * that hold nothing.
 */
#include "plot_data.h"

#include <algorithm>

#include "driver/uSLDriverUnit.h"

namespace qv {

const TChannelParametr& MonitorRow(int row) {
    // Built once and kept until the program ends, so the returned reference stays valid.
    static const TSLDChannel kTables;
    return kTables.MonitorTable.at(static_cast<std::size_t>(std::clamp(row, 1, 8)));
}

std::string SeriesName(const SeriesKey& key) {
    switch (key.quantity) {
    case PlotQuantity::OutputPower: return "Output power";
    case PlotQuantity::Temperature: return "Temperature";
    case PlotQuantity::Monitor: break;
    }
    return "SLD " + std::to_string(key.sld) + " " + MonitorRow(key.row).Name;
}

std::string SeriesUnits(const SeriesKey& key) {
    switch (key.quantity) {
    case PlotQuantity::OutputPower: return "mW";
    case PlotQuantity::Temperature: return "C";
    case PlotQuantity::Monitor: break;
    }
    return MonitorRow(key.row).Units;
}

PlotMillis ToPlotMillis(TDateTime t) { return DateTimeToMilliseconds(t); }

PlotData::PlotData(SeriesLimits limits) : limits_(limits) {}

void PlotData::AddOutputPowerAndTemperature(const ClockReading& at, double powerMw, double temperatureC) {
    const PlotMillis t = Place(at);
    Add(kOutputPowerKey, t, powerMw);
    Add(kTemperatureKey, t, temperatureC);
}

void PlotData::AddMonitorValue(const ClockReading& at, int sld, int row, double value) {
    Add(MonitorKey(sld, row), Place(at), value);
}

void PlotData::Add(const SeriesKey& key, PlotMillis t, double value) {
    // An existing series is left as it is; the limits go only into a new one.
    series_.try_emplace(key, limits_).first->second.Add(t, value);
    ++generation_;
}

void PlotData::AddGap(const SeriesKey& key, const ClockReading& at) {
    const auto it = series_.find(key);
    // A gap needs a point before it, and a second gap in a row is dropped, so repeated calls do
    // not raise the generation.
    if (it == series_.end() || it->second.Empty() || it->second.EndsInGap()) return;
    // PlotTimeOf leaves the timeline unchanged: a clock step is noted only when the next value is
    // placed.
    it->second.AddGap(timeline_.PlotTimeOf(at));
    ++generation_;
}

const TimeSeries* PlotData::Series(const SeriesKey& key) const {
    const auto it = series_.find(key);
    return it == series_.end() || it->second.Empty() ? nullptr : &it->second;
}

std::vector<SeriesKey> PlotData::Keys() const {
    std::vector<SeriesKey> keys;
    // The map's order gives output power, temperature, then monitor values by SLD and row.
    for (const auto& [key, series] : series_)
        if (!series.Empty()) keys.push_back(key);
    return keys;
}

std::optional<TimeSpan> PlotData::Span() const {
    std::optional<TimeSpan> span;
    for (const auto& [key, series] : series_) {
        if (series.Empty()) continue;
        // Starts from a real series, since a span starting at zero would pull the first time down
        // to 0.
        if (!span) span = TimeSpan{series.FirstTime(), series.LastTime()};
        span->first = std::min(span->first, series.FirstTime());
        span->last = std::max(span->last, series.LastTime());
    }
    return span;
}

}  // namespace qv
