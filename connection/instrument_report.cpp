/*
 * Copies the driver's model into plain structures and renders these as terminal text or as JSON.
 * SnapshotOf does the copying once, so StatusText and StatusJson work from the same values and
 * need no driver. The SLD list is capped at four entries, and its length also decides which enable
 * switches are listed. The switch functions share one numbering, which the commands that change a
 * switch use too.
 */
#include "instrument_report.h"

#include <algorithm>
#include <cstdio>

#include "platform/formatting.h"
#include "text_output.h"

namespace qv {

namespace {

// The index of the power monitor in the driver's switch array, the same one SwitchBit(7) gives.
constexpr int kPowerMonitorBit = 7;

std::string Bool(bool value) { return value ? "true" : "false"; }

// Only the name is quoted here. The value must already be JSON, so texts go through JsonString
// first, while numbers, true, false and null go in bare.
std::string Field(const std::string& name, const std::string& value) { return JsonString(name) + ":" + value; }

// The separator is left out while the result is still empty, so an empty first part would get none
// after it.
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

// One decimal, so 2.34 becomes "2.3". Even the largest float needs only 42 characters in this
// form, so 64 bytes are enough.
std::string JsonFixed1(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

// These are the details in brackets after the summary word. "not installed" is the one flag that
// reports something absent; the others appear when their condition is true.
std::vector<std::string> SldFlags(const SldState& sld) {
    std::vector<std::string> flags;
    if (!sld.installed) flags.push_back("not installed");
    if (sld.enabled) flags.push_back("enabled");
    if (sld.active) flags.push_back("active");
    if (sld.temperatureStable) flags.push_back("temperature stable");
    if (sld.tecError) flags.push_back("TEC error");
    if (sld.currentLimit) flags.push_back("current limit");
    if (sld.fault) flags.push_back("fault");
    return flags;
}

// Gives the summary word and the separate flags side by side, because the word hides some of them:
// an SLD that is on with a fault has the state "fault" and still "on":true.
std::string SldJson(const SldState& sld) {
    return "{" +
           Join({Field("sld", std::to_string(sld.number)), Field("state", JsonString(SldSummary(sld))),
                 Field("installed", Bool(sld.installed)), Field("enabled", Bool(sld.enabled)),
                 Field("active", Bool(sld.active)), Field("temperature_stable", Bool(sld.temperatureStable)),
                 Field("tec_error", Bool(sld.tecError)), Field("on", Bool(sld.on)),
                 Field("current_limit", Bool(sld.currentLimit)), Field("fault", Bool(sld.fault))},
                ",") +
           "}";
}

bool AnyOn(const StatusSnapshot& status) {
    return std::any_of(status.slds.begin(), status.slds.end(), [](const SldState& s) { return s.on; });
}

}  // namespace

// The driver holds these texts in code page 1251; they are converted here so that everything after
// this point deals with UTF-8. The SLD count is passed on as it is, without the cap that
// SnapshotOf applies to its list.
Identity IdentityOf(const TSLDriver& driver) {
    return {Utf8FromCp1251(driver.ModelName), driver.ChannelCount, Utf8FromCp1251(driver.FirmwareVersion),
            Utf8FromCp1251(driver.SerialNumber)};
}

std::string IdentityText(const Identity& identity) {
    return "Model:          " + TerminalText(identity.model) + "\n" + "SLDs:           " +
           std::to_string(identity.sldCount) + "\n" + "Firmware:       " + TerminalText(identity.firmware) + "\n" +
           "Serial number:  " + TerminalText(identity.serialNumber) + "\n";
}

std::string IdentityJson(const Identity& identity) {
    return "{" +
           Join({Field("model", JsonString(identity.model)), Field("slds", std::to_string(identity.sldCount)),
                 Field("firmware", JsonString(identity.firmware)),
                 Field("serial_number", JsonString(identity.serialNumber))},
                ",") +
           "}";
}

// The order of the tests is the order of precedence. An SLD that is on and active but not yet
// stable reads "waiting", and with a TEC error as well it reads "fault".
std::string SldSummary(const SldState& sld) {
    if (sld.tecError || sld.fault) return "fault";
    if (sld.active && !sld.temperatureStable) return "waiting";
    if (sld.on) return "on";
    return "off";
}

// Service mode is tested first, so it wins whatever the remote flag says.
std::string ModeName(const TSLDriver& driver) {
    if (driver.ServiceMode) return "service";
    return driver.RemoteMode ? "remote" : "local";
}

// The mode comes from the caller, not from the driver's flags, because those change once the
// program has taken control.
StatusSnapshot SnapshotOf(const TSLDriver& driver, const std::string& mode, const std::string& time) {
    StatusSnapshot s;
    s.time = time;
    s.identity = IdentityOf(driver);
    s.mode = mode;
    s.interlockOpen = driver.InterlockOpen;
    s.powerMonitor = driver.Switches[kPowerMonitorBit];
    s.outputPowerMw = driver.OutputPower;
    s.temperatureC = driver.Temperature;
    s.attenuator = driver.OpticalUnit.Attenuator;
    s.attenuation = driver.Attenuation;
    s.switches = driver.Switches;
    // The model's channels are read for SLDs 1 to 4 only; a count outside 0 to 4 is brought into
    // that range.
    const int count = std::clamp(driver.ChannelCount, 0, 4);
    for (int n = 1; n <= count; ++n) {
        const TSLDChannel& ch = driver.Channel(n);
        // The values are matched to SldState by position. Nearly all are bool, so a changed field
        // order would still compile and mix up the flags.
        s.slds.push_back({n, ch.Installed, ch.Enabled, ch.Active, ch.TemperatureStable, ch.TecError, ch.SldOn,
                          ch.CurrentLimit, ch.Fault});
    }
    return s;
}

// Any number other than 6 and 7 is named as an enable switch, so callers must pass only numbers
// the instrument has.
std::string SwitchName(int number) {
    if (number == 6) return "REMOTE CONTROL";
    if (number == 7) return "POWER MONITOR";
    return "SLD" + std::to_string(number) + " ENABLE";
}

std::string SwitchKey(int number) {
    if (number == 6) return "remote_control";
    if (number == 7) return "power_monitor";
    return "sld" + std::to_string(number) + "_enable";
}

// Bits count from 0, so enable switches 1 to 4 are bits 0 to 3 and switch 6 is bit 5. Switch 7
// breaks the pattern: it is bit 7, not 6.
int SwitchBit(int number) { return number == 6 ? 5 : number == 7 ? 7 : number - 1; }

// With two SLDs the list is 1, 2, 6, 7. The count must not exceed 4, or numbers would repeat or
// lead SwitchBit past the eight switches.
std::vector<int> ListedSwitches(int sldCount) {
    std::vector<int> numbers;
    for (int n = 1; n <= sldCount; ++n) numbers.push_back(n);
    numbers.push_back(6);
    numbers.push_back(7);
    return numbers;
}

std::string StatusText(const StatusSnapshot& status, const Locale& locale) {
    const Identity& id = status.identity;
    std::string out = TerminalText(id.model) + " #" + TerminalText(id.serialNumber) + " v. " +
                      TerminalText(id.firmware) + "   " + status.time + "\n";
    out += "Control:       " + status.mode + "\n";
    out += std::string("Interlock:     ") + (status.interlockOpen ? "open" : "closed") + "\n";
    // Without the power monitor the number is not shown; the SLD flags then decide between ON and
    // OFF.
    out += "Output power:  " +
           (status.powerMonitor ? FormatFixed1(status.outputPowerMw, locale) + " mW" : AnyOn(status) ? "ON" : "OFF") +
           "\n";
    out += "Temperature:   " + std::to_string(status.temperatureC) + " C\n";
    out += "Attenuation:   " + (status.attenuator ? std::to_string(status.attenuation) : "no attenuator") + "\n";
    std::vector<std::string> switches;
    // The length of the SLD list is used, not the identity's count, because it has been capped at
    // 4.
    for (int number : ListedSwitches(static_cast<int>(status.slds.size())))
        switches.push_back(SwitchName(number) + (status.switches[static_cast<std::size_t>(SwitchBit(number))] ? " on" : " off"));
    out += "Switches:      " + Join(switches, ", ") + "\n";
    for (const SldState& sld : status.slds) {
        std::string summary = SldSummary(sld);
        // Pads the word so that the brackets line up. The longest, "waiting", has 7 letters, which
        // leaves at least one space.
        summary.resize(8, ' ');
        const auto flags = SldFlags(sld);
        out += "SLD " + std::to_string(sld.number) + ":         " + summary +
               (flags.empty() ? std::string() : "(" + Join(flags, ", ") + ")") + "\n";
    }
    return out;
}

std::string StatusJson(const StatusSnapshot& status) {
    const Identity& id = status.identity;
    std::vector<std::string> switches;
    // The switches become one JSON object keyed by SwitchKey, so the keys present depend on how
    // many SLDs there are.
    for (int number : ListedSwitches(static_cast<int>(status.slds.size())))
        switches.push_back(Field(SwitchKey(number), Bool(status.switches[static_cast<std::size_t>(SwitchBit(number))])));
    std::vector<std::string> slds;
    for (const SldState& sld : status.slds) slds.push_back(SldJson(sld));
    // A power that is not measured and an attenuation without an attenuator are null, so a script
    // can tell them from a real 0. The keys themselves are present in either case.
    return "{" +
           Join({Field("time", JsonString(status.time)), Field("model", JsonString(id.model)),
                 Field("serial_number", JsonString(id.serialNumber)), Field("firmware", JsonString(id.firmware)),
                 Field("mode", JsonString(status.mode)), Field("interlock_open", Bool(status.interlockOpen)),
                 Field("output_on", Bool(AnyOn(status))),
                 Field("output_power_mw", status.powerMonitor ? JsonFixed1(status.outputPowerMw) : "null"),
                 Field("temperature_c", std::to_string(status.temperatureC)),
                 Field("attenuation", status.attenuator ? std::to_string(status.attenuation) : "null"),
                 Field("switches", "{" + Join(switches, ",") + "}"), Field("slds", "[" + Join(slds, ",") + "]")},
                ",") +
           "}";
}

}  // namespace qv
