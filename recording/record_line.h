// One line of the record file: the recorded values read from the instrument, and
// the append that adds a line to the file whole or not at all. Free of Qt so the
// layout and the file handling can be checked without a window.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "driver/uSLDriverUnit.h"
#include "platform/datetime.h"
#include "platform/stop_request.h"
#include "platform/file_locations.h"  // kRecordFileName

namespace qv {

// The monitor rows recorded for every SLD, in their order on the line: "I_TEC",
// "T_REAL", "I_REAL" and "IPD_REAL".
inline constexpr std::array<int, 4> kRecordedMonitorRows{1, 5, 6, 7};

// Asks the instrument for the four monitor values of every SLD and for the
// temperature and output power, and returns the line, every field followed by
// ";" and no line end. Numbers and the time use the driver's locale. A reply that
// cannot be converted raises out of here before the line is complete.
std::string ReadRecordLine(TSLDriver& driver, TDateTime now);
// The same, asking the stop request around each exchange: once a stop is
// requested the reading ends after the exchange in flight and nothing is
// returned, since a line must hold only values read for it.
std::optional<std::string> ReadRecordLine(TSLDriver& driver, TDateTime now, const StopRequest& stop);

// Appends the line and CR LF to the file, creating it when absent. A failure
// (the file cannot be opened, is locked by another program, or the disk fills
// up) raises EInOutError with the system's text and leaves the file as it was.
void AppendRecordLine(const std::string& path, const std::string& line);

}  // namespace qv
