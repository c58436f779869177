// The device model: channel tables, state flags and the display text of a parameter.
#include "uSLDriverUnit.h"

namespace qv {

namespace {

// What a table row holds before a reply fills it; scale is the factor from the raw value to the
// displayed one.
struct RowTemplate {
    const char* name;
    double scale;
    const char* units;
    const char* format;
};

// Rows 1..8 of the monitor table.
constexpr RowTemplate kMonitorRows[8] = {
    {"I_TEC", 0.01, "A", "0.00"},          {"LIMIT", 0.01, "mA", "##0.00"},
    {"IPD_HP_SET", 0.1, "uA", "#000.0"},   {"IPD_LP_SET", 0.1, "uA", "#000.0"},
    {"T_REAL", 1, "Ohm", "#0000"},         {"I_REAL", 0.01, "mA", "##0.00"},
    {"IPD_REAL", 0.1, "uA", "#000.0"},     {"T_SET", 1, "Ohm", "#0000"},
};

// Rows 0..9 of the service table; rows 7 and 8 are filled by no reply.
constexpr RowTemplate kServiceRows[10] = {
    {"SERIAL", 1, "", "000000"},       {"ACC", 1, "", "0"},
    {"T_SET", 1, "Ohm", "#0000"},      {"LIMIT", 0.1, "mA", "##0.0"},
    {"I_SET", 0.1, "mA", "##0.0"},     {"IPD_HP_SET", 1, "uA", "#000"},
    {"IPD_LP_SET", 1, "uA", "#000"},   {"", 0, "", ""},
    {"", 0, "", ""},                   {"OP_TIME", 1, "s", "############"},
};

// Value is not set here and keeps what TChannelParametr starts with.
TChannelParametr MakeRow(const RowTemplate& t, int number) {
    TChannelParametr p;
    p.Name = t.name;
    p.Number = number;
    p.Scale = t.scale;
    p.Units = t.units;
    p.DisplayFormat = t.format;
    return p;
}

}  // namespace

TSLDChannel::TSLDChannel() {
    // The monitor template has no row 0, hence the shift by one: row 1 takes I_TEC, row 8 takes
    // T_SET, and MonitorTable[0] keeps its defaults.
    for (int row = 1; row <= 8; ++row) MonitorTable[row] = MakeRow(kMonitorRows[row - 1], row);
    // OP_TIME sits at index 9 but, like the blank rows 7 and 8, carries Number 0.
    for (int row = 0; row <= 9; ++row) ServiceTable[row] = MakeRow(kServiceRows[row], row <= 6 ? row : 0);
}

// Each flag is written on every call, so a clear bit resets what an earlier byte had set. 0x23
// gives Enabled, Active and SldOn, with the other five false.
void SetStateFlags(TSLDChannel& channel, std::uint8_t byte) {
    channel.Enabled = byte & 0x01;
    channel.Active = byte & 0x02;
    channel.TemperatureStable = byte & 0x04;
    channel.TecError = byte & 0x08;
    channel.StateBit4 = byte & 0x10;
    channel.SldOn = byte & 0x20;
    channel.CurrentLimit = byte & 0x40;
    channel.Fault = byte & 0x80;
}

TSLDriver::TSLDriver(SerialPort& port, Clock& clock, Host& host, std::string logFileName)
    : LogFileName(std::move(logFileName)), port_(port), clock_(clock), host_(host) {}

std::string TSLDriver::FormatParametr(int Channel, int Parametr, bool Service) const {
    // The parameter Channel hides the method of that name, so the call needs this.
    const TSLDChannel& ch = this->Channel(Channel);
    const TChannelParametr& row = Service ? ch.ServiceTable.at(static_cast<std::size_t>(Parametr))
                                          : ch.MonitorTable.at(static_cast<std::size_t>(Parametr));
    // A raw 12345 in the monitor LIMIT row becomes 123.45; the service LIMIT row scales by 0.1 and
    // would make it 1234.5.
    const long double value = static_cast<long double>(row.Value) * static_cast<long double>(row.Scale);
    return FormatFloat(row.DisplayFormat, value, FormatSettings);
}

}  // namespace qv
