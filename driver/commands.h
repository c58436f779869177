// Every command line the program sends, built in one place. The texts go out
// without a line end; SendLine adds CR LF.
#pragma once

#include <cstdint>
#include <string>

namespace qv::cmd {

// Upper-case hexadecimal digits of value, with leading zeros up to minDigits.
inline std::string UpperHex(std::uint64_t value, std::size_t minDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (text.size() < minDigits) text.insert(0, minDigits - text.size(), '0');
    return text;
}

inline std::string Identify() { return "I"; }
inline std::string Local() { return "ML"; }
inline std::string RemoteUsb() { return "MU"; }
inline std::string RemoteComputer() { return "MC"; }
// Remote control as the model takes it: "MC" when the fourth character of the
// model text is "D", "MU" otherwise.
inline std::string Remote(const std::string& modelName) {
    return modelName.size() >= 4 && modelName[3] == 'D' ? RemoteComputer() : RemoteUsb();
}
inline std::string Service(const std::string& accessCode) { return "MS" + accessCode; }
// The service access code is a password: wherever a command line is logged or
// shown, the code's characters (up to a line end) are stars.
inline std::string MaskServiceCode(const std::string& line) {
    if (line.size() < 2 || line[0] != 'M' || line[1] != 'S') return line;
    std::string masked = line;
    const auto end = masked.find_first_of("\r\n");
    for (std::size_t i = 2; i < (end == std::string::npos ? masked.size() : end); ++i) masked[i] = '*';
    return masked;
}
inline std::string ModeQuery() { return "M?"; }
inline std::string OpticalUnit() { return "UO"; }
// The optical unit configuration: the flags byte, the wavelength divided by 10 and
// the first six characters of the serial. Values that do not fit a byte go out with
// all the digits of their 32-bit pattern, so a negative one gives eight digits.
inline std::string SetOpticalUnit(std::int32_t flags, std::int32_t wavelengthDiv10, const std::string& serial) {
    return "SO" + UpperHex(static_cast<std::uint32_t>(flags), 2) +
           UpperHex(static_cast<std::uint32_t>(wavelengthDiv10), 2) + serial.substr(0, 6);
}
inline std::string PowerLimit() { return "UL"; }
// A new power limit in milliwatts (32-bit pattern, at least two digits).
inline std::string SetPowerLimit(std::int32_t milliwatts) {
    return "SL" + UpperHex(static_cast<std::uint32_t>(milliwatts), 2);
}
inline std::string AttenuationRefresh() { return "UA"; }
inline std::string AttenuationQuery() { return "UA?"; }
inline std::string SetAttenuation(int step) { return "UA" + std::to_string(step); }
inline std::string StoreAttenuation() { return "UAS"; }
inline std::string StatusQuery() { return "US?"; }
// Argument: a switch number "1".."4", "6", "7", or "S" (store) or "?" (query).
inline std::string Switch(const std::string& argument) { return "US" + argument; }
inline std::string ToggleEnableSwitch(int channel) { return "US" + std::to_string(channel); }
inline std::string StoreSwitches() { return "USS"; }
inline std::string ChannelStates() { return "UC?"; }
// n = 1..4 toggles the output of SLD n; 9 toggles all.
inline std::string ToggleOutput(int n) { return "UC" + std::to_string(n); }
inline std::string TemperatureAndPower() { return "UT"; }
inline std::string MonitorParameter(int channel, int row) {
    return "UM" + std::to_string(channel) + std::to_string(row);
}
inline std::string ServiceParameter(int channel, int row) {
    return "UP" + std::to_string(channel) + std::to_string(row);
}
// Row 0 (serial text) and row 1 (ACC digit) go out as the operator typed them.
inline std::string SetServiceParameter(int channel, int row, const std::string& value) {
    return "SP" + std::to_string(channel) + std::to_string(row) + value;
}
// Rows 2 to 6: the raw value as at least four hexadecimal digits of its 64-bit
// pattern, so a negative value gives sixteen digits.
inline std::string SetServiceParameterValue(int channel, int row, std::int64_t raw) {
    return SetServiceParameter(channel, row, UpperHex(static_cast<std::uint64_t>(raw), 4));
}
inline std::string SaveSettings() { return "SE"; }
inline std::string SetSerialNumber(const std::string& text) { return "SN" + text; }

}  // namespace qv::cmd
