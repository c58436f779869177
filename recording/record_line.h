// One line of the record file: the recorded values read from the instrument, and
// the append that adds a line to the file whole or not at all. Free of Qt so the
// layout and the file handling can be checked without a window.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "driver/checked_request.h"
#include "driver/uSLDriverUnit.h"
#include "platform/datetime.h"
#include "platform/stop_request.h"
#include "platform/file_locations.h"  // kRecordFileName

namespace qv {

// The monitor rows recorded for every SLD, in their order on the line: "I_TEC",
// "T_REAL", "I_REAL" and "IPD_REAL".
inline constexpr std::array<int, 4> kRecordedMonitorRows{1, 5, 6, 7};

// What one reading of the recorded values gave: the line, or why there is none.
struct RecordReading {
    // Every field followed by ";", no line end; set only when every value was
    // answered, in this very reading, to the query that asked for it.
    std::optional<std::string> line;
    bool stopped = false;  // a stop request ended the reading
    std::string command;   // the query whose value was not read
    CheckedReply reply;    // its reply, and why it gave no value

    // The instrument did not answer a query (it refused it, its reply was
    // another's, unreadable or missing); not a stop, nor a lost line.
    bool Unanswered() const { return !line && !stopped && reply.outcome != ReplyOutcome::Lost; }
    // Why there is no line, for a person; empty when there is one.
    std::string Reason() const;
};

// Asks the instrument for the four monitor values of every SLD and for the
// temperature and output power, each by the checked request, and builds the
// line. Numbers and the time use the driver's locale. The first query that is
// not answered ends the reading without a line, and so does a stop requested
// before or during an exchange: the reading ends after the exchange in flight.
RecordReading ReadRecordLine(TSLDriver& driver, TDateTime now, const StopRequest& stop);
// The same without a stop: the line, or an empty text when there is none.
std::string ReadRecordLine(TSLDriver& driver, TDateTime now);

// Appends the line and CR LF to the file, creating it when absent. A failure
// (the file cannot be opened, is locked by another program, or the disk fills
// up) raises EInOutError with the system's text and leaves the file as it was.
void AppendRecordLine(const std::string& path, const std::string& line);

}  // namespace qv
