// Every command line the program sends, built in one place. The texts go out
// without a line end; SendLine adds CR LF.
#pragma once

#include <string>

namespace qv::cmd {

inline std::string Identify() { return "I"; }
inline std::string Local() { return "ML"; }
inline std::string RemoteUsb() { return "MU"; }
inline std::string RemoteComputer() { return "MC"; }
inline std::string Service(const std::string& accessCode) { return "MS" + accessCode; }
inline std::string ModeQuery() { return "M?"; }
inline std::string OpticalUnit() { return "UO"; }
inline std::string PowerLimit() { return "UL"; }
inline std::string AttenuationRefresh() { return "UA"; }
inline std::string AttenuationQuery() { return "UA?"; }
inline std::string SetAttenuation(int step) { return "UA" + std::to_string(step); }
inline std::string StoreAttenuation() { return "UAS"; }
inline std::string StatusQuery() { return "US?"; }
// Argument: a switch number "1".."4", "6", "7", or "S" (store) or "?" (query).
inline std::string Switch(const std::string& argument) { return "US" + argument; }
inline std::string ToggleEnableSwitch(int channel) { return "US" + std::to_string(channel); }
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
inline std::string SetServiceParameter(int channel, int row, const std::string& value) {
    return "SP" + std::to_string(channel) + std::to_string(row) + value;
}
inline std::string SaveSettings() { return "SE"; }
inline std::string SetSerialNumber(const std::string& text) { return "SN" + text; }

}  // namespace qv::cmd
