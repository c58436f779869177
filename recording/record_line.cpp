#include "recording/record_line.h"

#include <algorithm>
#include <array>

#include "driver/commands.h"
#include "platform/formatting.h"

namespace qv {

namespace {

void AddField(std::string& line, const std::string& field) {
    line += field;
    line += ';';
}

}  // namespace

std::string ReadRecordLine(TSLDriver& driver, TDateTime now) {
    const StopRequest never;
    // Without a stop only a lost instrument gives no line.
    return ReadRecordLine(driver, now, never).value_or(std::string());
}

std::optional<std::string> ReadRecordLine(TSLDriver& driver, TDateTime now, const StopRequest& stop) {
    const Locale& locale = driver.FormatSettings;
    std::string line;
    AddField(line, DateTimeToStr(now, locale));
    const int channels = std::clamp(driver.ChannelCount, 0, 4);
    // A stop requested during the last exchange drops the line as well: a stopped
    // step writes nothing, however far it got.
    auto ask = [&](const std::string& command) {
        if (stop.Requested()) return false;
        driver.Request(command);
        // An instrument lost during the step leaves nothing true to write.
        return !stop.Requested() && !driver.LinkLost;
    };
    for (int n = 1; n <= channels; ++n) {
        for (int row : kRecordedMonitorRows) {
            if (!ask(cmd::MonitorParameter(n, row))) return std::nullopt;
            AddField(line, driver.FormatParametr(n, row, false));
        }
    }
    if (!ask(cmd::TemperatureAndPower())) return std::nullopt;
    AddField(line, FormatFixed1(driver.OutputPower, locale));
    AddField(line, FormatInt(driver.Temperature));
    return line;
}

}  // namespace qv
