#include "status_reading.h"

#include <charconv>

#include "control.h"
#include "driver/commands.h"
#include "recording/record_line.h"
#include "record_format.h"
#include "text_output.h"

namespace qv {

namespace {

// A number as the window shows it, read back: a script gets the value the
// window and the record line show, not the raw reading times its scale.
double Shown(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

double MonitorValue(const TSLDriver& driver, int sld, int row) {
    const TChannelParametr& p = driver.Channel(sld).MonitorTable[static_cast<std::size_t>(row)];
    return Shown(FormatFloat(p.DisplayFormat, static_cast<long double>(p.Value) * static_cast<long double>(p.Scale),
                             CsvLocale()));
}

}  // namespace

StatusSnapshot ReadStatus(Session& session, const std::string& mode) {
    // Each value must be answered to its own query: a front panel can take remote
    // control away (the REMOTE CONTROL switch), and the instrument then refuses them.
    session.Request(cmd::StatusQuery());
    session.Request(cmd::ChannelStates());
    session.Request(cmd::TemperatureAndPower());
    if (session.Driver().OpticalUnit.Attenuator) session.Request(cmd::AttenuationQuery());
    return SnapshotOf(session.Driver(), mode, IsoDateTime(session.Time().Read()));
}

MonitorValues MonitorValuesOf(const TSLDriver& driver, int sld) {
    static_assert(kRecordedMonitorRows.size() == 4);
    return {MonitorValue(driver, sld, kRecordedMonitorRows[0]), MonitorValue(driver, sld, kRecordedMonitorRows[1]),
            MonitorValue(driver, sld, kRecordedMonitorRows[2]), MonitorValue(driver, sld, kRecordedMonitorRows[3])};
}

MonitorValues ReadMonitor(Session& session, int sld) {
    RequireSld(session.Driver(), sld);
    for (int row : kRecordedMonitorRows) session.Request(cmd::MonitorParameter(sld, row));
    return MonitorValuesOf(session.Driver(), sld);
}

double OutputPowerShown(const TSLDriver& driver) { return Shown(FormatFixed1(driver.OutputPower, CsvLocale())); }

}  // namespace qv
