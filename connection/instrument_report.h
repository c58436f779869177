// What identify and status print: a snapshot of the device model, as text for
// people and as one JSON object for scripts (the C interface's qv_status_json is
// that object).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"

namespace qv {

struct Identity {
    std::string model;     // UTF-8
    int sldCount = 0;
    std::string firmware;
    std::string serialNumber;
};

Identity IdentityOf(const TSLDriver& driver);
// The instrument's texts escaped for a terminal (TerminalText).
std::string IdentityText(const Identity& identity);
std::string IdentityJson(const Identity& identity);

struct SldState {
    int number = 0;
    bool installed = false;
    bool enabled = false;
    bool active = false;
    bool temperatureStable = false;
    bool tecError = false;
    bool on = false;
    bool currentLimit = false;
    bool fault = false;
};

// One word for an SLD, as its lamp in the window shows it: "fault" over
// "waiting" (active, temperature not yet stable) over "on" over "off".
std::string SldSummary(const SldState& sld);

struct StatusSnapshot {
    std::string time;  // ISO 8601, local time
    Identity identity;
    std::string mode;  // "local", "remote" or "service": as found before this program took control
    bool interlockOpen = false;
    bool powerMonitor = false;  // the power monitor switch: the output power is measured
    float outputPowerMw = 0;
    int temperatureC = 0;
    bool attenuator = false;  // the optical unit has an attenuator
    int attenuation = 0;
    std::array<bool, 8> switches{};
    std::vector<SldState> slds;  // SLD 1 to the instrument's count
};

// mode: the mode found; time: when the values were read.
StatusSnapshot SnapshotOf(const TSLDriver& driver, const std::string& mode, const std::string& time);

// "local", "remote" or "service" for the driver's mode flags.
std::string ModeName(const TSLDriver& driver);

// The power reads as a number only with the power monitor switch on, as in the
// window; otherwise it says whether any output is on. Numbers use the locale;
// the instrument's texts are escaped for a terminal (TerminalText).
std::string StatusText(const StatusSnapshot& status, const Locale& locale);
// One line, no line end. Numbers with a full stop.
std::string StatusJson(const StatusSnapshot& status);

// The switch names of the window's switch list: "SLD2 ENABLE", "REMOTE CONTROL",
// "POWER MONITOR", for the instrument's switch numbers 1 to 4, 6 and 7.
std::string SwitchName(int number);
// The same as a JSON key: "sld2_enable", "remote_control", "power_monitor".
std::string SwitchKey(int number);
// The bit of the status byte that a switch number stands for.
int SwitchBit(int number);
// The switches a status lists: the enable switch of each SLD, then the remote
// control and power monitor switches.
std::vector<int> ListedSwitches(int sldCount);

}  // namespace qv
