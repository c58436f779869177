// The points shown in the plot as a CSV file for other programs: comma-separated
// fields, a decimal point whatever the locale, lines ending in CR LF.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "plot_data.h"

namespace qv {

// A header row, "time" and one column per series that has points (its name and
// units, "Output power [mW]"), then the rows from `from` to `to` in the order the
// values were read, each with the wall clock's time in ISO 8601 with its offset
// from UTC ("2026-12-16T04:19:51.250+01:00") and an empty cell where a series has
// no value at that time. Points of a recording step share their time and so their row; a series
// with two values at one time takes a row for each. Gaps write nothing.
void WriteCsv(std::ostream& out, const PlotData& data, const std::vector<SeriesKey>& keys, PlotMillis from,
              PlotMillis to);

// The same into a file, which replaces the one there only once it is complete.
// Raises EInOutError with the system's text when it cannot be written.
void SaveCsvFile(const std::string& path, const PlotData& data, const std::vector<SeriesKey>& keys, PlotMillis from,
                 PlotMillis to);

// A value with up to seven significant digits and a decimal point: the recorded
// values have at most five, and a float's noise stays out ("11.9", not
// "11.899999618530273").
std::string CsvNumber(double value);

}  // namespace qv
