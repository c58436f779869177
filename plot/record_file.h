// Reading a record file back into the plot: one line per recording step, every
// field followed by ";": the time, four monitor values per SLD, the output power
// and the temperature. Numbers were written with the decimal separator of the
// locale in force then, so a point and a comma are both read as one.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "platform/formatting.h"
#include "plot_data.h"

namespace qv {

struct RecordFileSummary {
    std::size_t linesRead = 0;
    std::size_t linesSkipped = 0;  // not a record line: a wrong number of fields, a time or number not understood
    int channels = 0;              // SLDs of the last line read
};

// A file is plotted whole: a day at one line a second keeps full resolution.
SeriesLimits RecordFileLimits();

// Adds every record line to data; times are read with the locale's formats first.
// Empty lines are passed over; other lines that cannot be read are counted.
RecordFileSummary ReadRecordLines(std::istream& in, const Locale& locale, PlotData& data);
// The same from a file; raises EInOutError with the system's text when it cannot be opened.
RecordFileSummary ReadRecordFile(const std::string& path, const Locale& locale, PlotData& data);

}  // namespace qv
