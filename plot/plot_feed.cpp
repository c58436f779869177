/*
 * Copies values the driver has already decoded into PlotData; the reply text only tells whether
 * there is something new to take. The gap functions go through the keys that already have points
 * and leave it to AddGap to ignore repeats.
 */
#include "plot_feed.h"

#include <algorithm>

#include "recording/record_line.h"

namespace qv {

bool IsTemperatureReply(const std::string& reply) {
    // The length is tested first, so an empty or one-letter reply is refused before its letters
    // are read.
    return reply.size() >= 2 && (reply[0] == 'U' || reply[0] == 'N') && reply[1] == 'T';
}

void PlotReply(PlotData& data, const std::string& reply, const TSLDriver& driver, const ClockReading& now) {
    // A simulated instrument decodes nothing; its model holds no measurement.
    if (driver.Simulated || !IsTemperatureReply(reply)) return;
    data.AddOutputPowerAndTemperature(now, driver.OutputPower, driver.Temperature);
}

double MonitorValue(const TSLDriver& driver, int sld, int row) {
    // The row is used as an index directly, without the clamping of MonitorRow, so callers must
    // pass a valid one.
    const TChannelParametr& p = driver.Channel(sld).MonitorTable[static_cast<std::size_t>(row)];
    return static_cast<double>(p.Value) * p.Scale;
}

void PlotRecordStep(PlotData& data, const TSLDriver& driver, const ClockReading& recordTime) {
    // A count of 6 plots four SLDs, a negative one none.
    const int channels = std::clamp(driver.ChannelCount, 0, 4);
    for (int n = 1; n <= channels; ++n)
        for (int row : kRecordedMonitorRows) data.AddMonitorValue(recordTime, n, row, MonitorValue(driver, n, row));
    data.AddOutputPowerAndTemperature(recordTime, driver.OutputPower, driver.Temperature);
}

void PlotNothingRead(PlotData& data, const ClockReading& now) {
    for (const SeriesKey& key : data.Keys()) data.AddGap(key, now);
}

void PlotRecordingGap(PlotData& data, const ClockReading& now) {
    for (const SeriesKey& key : data.Keys())
        if (key.quantity == PlotQuantity::Monitor) data.AddGap(key, now);
}

}  // namespace qv
