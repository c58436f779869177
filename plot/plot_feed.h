// What the plot takes from the traffic the program has with the instrument
// anyway: the poll cycle's temperature replies and the recording steps. Nothing
// is ever asked of the instrument for the plot.
#pragma once

#include <string>

#include "driver/uSLDriverUnit.h"
#include "plot_data.h"

namespace qv {

// A temperature and output power reply ("UT", or the same under the class letter "N").
bool IsTemperatureReply(const std::string& reply);

// After the poll cycle has decoded a reply: a temperature reply adds the output
// power and the temperature the device model now holds, at `now`.
void PlotReply(PlotData& data, const std::string& reply, const TSLDriver& driver, const ClockReading& now);

// After a recording step has read its line: every recorded monitor value of every
// SLD, the output power and the temperature, all at the line's time, so that the
// plot and the record file agree.
void PlotRecordStep(PlotData& data, const TSLDriver& driver, const ClockReading& recordTime);

// Nothing was read for a while (the instrument unplugged, switched off or not
// answering): every series breaks, so no line is drawn across that time.
void PlotNothingRead(PlotData& data, const ClockReading& now);

// A recording step read no line, or recording was stopped: the recorded SLD values
// break until the next line. The output power and temperature go on with the poll
// cycle's replies.
void PlotRecordingGap(PlotData& data, const ClockReading& now);

// The display value of a monitor row: the raw value times the row's scale.
double MonitorValue(const TSLDriver& driver, int sld, int row);

}  // namespace qv
