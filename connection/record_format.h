// The lines of record: the record file's own line (the window's recording), or
// CSV for spreadsheets and scripts, with a header line naming every column.
#pragma once

#include <string>

#include "driver/uSLDriverUnit.h"
#include "platform/formatting.h"

namespace qv {

// The locale the CSV values are read with: a full stop, whatever the system's.
Locale CsvLocale();

// "time,SLD1 I_TEC [A],SLD1 T_REAL [Ohm],...,output power [mW],temperature [C]"
std::string CsvHeader(const TSLDriver& driver);

// A record line read with CsvLocale ("t;v1;v2;...;") as CSV: the time replaced by
// isoTime, the fields parted by commas, no separator at the end.
std::string CsvLine(const std::string& recordLine, const std::string& isoTime);

}  // namespace qv
