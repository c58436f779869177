/*
 * Queries the instrument for one record line: the time, four monitor values per channel, then
 * output power and temperature, joined in that fixed order.
 */
#include "record_line.h"

#include <algorithm>
#include <array>

#include "driver/commands.h"
#include "platform/formatting.h"

namespace qv {

namespace {

// "I_TEC", "T_REAL", "I_REAL" and "IPD_REAL", in the order they are recorded.
constexpr std::array<int, 4> kRecordedMonitorRows{1, 5, 6, 7};

// The semicolon ends a field rather than separating two, so the finished line ends with one too.
void AddField(std::string& line, const std::string& field) {
    line += field;
    line += ';';
}

}  // namespace

std::string ReadRecordLine(TSLDriver& driver, TDateTime now) {
    const Locale& locale = driver.FormatSettings;
    std::string line;
    AddField(line, DateTimeToStr(now, locale));
    // Two channels give 1 + 2 * 4 + 2 = 11 fields.
    const int channels = std::clamp(driver.ChannelCount, 0, 4);
    for (int n = 1; n <= channels; ++n) {
        for (int row : kRecordedMonitorRows) {
            driver.Request(cmd::MonitorParameter(n, row));
            AddField(line, driver.FormatParametr(n, row, false));
        }
    }
    driver.Request(cmd::TemperatureAndPower());
    AddField(line, FormatFixed1(driver.OutputPower, locale));
    AddField(line, FormatInt(driver.Temperature));
    return line;
}

}  // namespace qv
