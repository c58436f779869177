/*
 * Turns the record file's semicolon lines into CSV and builds the header for them; a line only has
 * its separators swapped, so columns match only while record lines keep the header's order.
 */
#include "record_format.h"

#include <algorithm>

#include "recording/record_line.h"

namespace qv {

Locale CsvLocale() { return Locale{'.', "yyyy-MM-dd", "HH:mm:ss"}; }

std::string CsvHeader(const TSLDriver& driver) {
    std::string header = "time";
    for (int n = 1; n <= std::clamp(driver.ChannelCount, 0, 4); ++n) {
        for (int row : kRecordedMonitorRows) {
            const TChannelParametr& p = driver.Channel(n).MonitorTable[static_cast<std::size_t>(row)];
            header += ",SLD" + std::to_string(n) + " " + p.Name + " [" + p.Units + "]";
        }
    }
    return header + ",output power [mW],temperature [C]";
}

std::string CsvLine(const std::string& recordLine, const std::string& isoTime) {
    std::string fields = recordLine;
    if (!fields.empty() && fields.back() == ';') fields.pop_back();
    const auto firstEnd = fields.find(';');
    std::string line = isoTime;
    if (firstEnd == std::string::npos) return line;
    // The leading ";" is kept and becomes the comma after the time: "t;1.5;20;" gives isoTime
    // followed by ",1.5,20".
    std::string rest = fields.substr(firstEnd);
    std::replace(rest.begin(), rest.end(), ';', ',');
    return line + rest;
}

}  // namespace qv
