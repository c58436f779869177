/*
 * Reads one line of recorded values from the instrument, query after query, and gives up at the
 * first that is not answered. After each checked exchange the value is taken from the driver and
 * formatted onto a local line, which reaches the result only after the last query.
 */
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

std::string RecordReading::Reason() const {
    if (line) return std::string();
    if (stopped) return "the reading was stopped";
    return UnreadReason(command, reply);
}

std::string ReadRecordLine(TSLDriver& driver, TDateTime now) {
    const StopRequest never;
    return ReadRecordLine(driver, now, never).line.value_or(std::string());
}

RecordReading ReadRecordLine(TSLDriver& driver, TDateTime now, const StopRequest& stop) {
    RecordReading reading;
    const Locale& locale = driver.FormatSettings;
    std::string line;
    AddField(line, DateTimeToStr(now, locale));
    // A count of 6 is read as 4 channels, a negative one as none; time, power and temperature
    // still make a line.
    const int channels = std::clamp(driver.ChannelCount, 0, 4);
    // A stop requested during the last exchange drops the line as well: a stopped
    // step writes nothing, however far it got.
    auto stopped = [&] {
        reading.stopped = stop.Requested();
        return reading.stopped;
    };
    // On a stop, command and reply stay unset, which is why Reason() looks at stopped before it
    // uses them.
    auto ask = [&](const std::string& command) {
        if (stopped()) return false;
        CheckedReply reply = CheckedRequest(driver, command);
        if (stopped()) return false;
        if (reply.Answered()) return true;
        reading.command = command;
        reading.reply = std::move(reply);
        return false;
    };
    for (int n = 1; n <= channels; ++n) {
        for (int row : kRecordedMonitorRows) {
            if (!ask(cmd::MonitorParameter(n, row))) return reading;
            AddField(line, driver.FormatParametr(n, row, false));
        }
    }
    if (!ask(cmd::TemperatureAndPower())) return reading;
    AddField(line, FormatFixed1(driver.OutputPower, locale));
    AddField(line, FormatInt(driver.Temperature));
    // With 4 channels the line now holds 1 + 4 x 4 + 2 = 19 fields.
    reading.line = std::move(line);
    // Only failed replies are stored by ask, so success is entered here.
    reading.reply.outcome = ReplyOutcome::Answered;
    return reading;
}

}  // namespace qv
