/*
 * Describes the attributes a device can have and looks up the value of one by name in a
 * SourceReading. The two list functions supply the descriptions from which attributes are made.
 * ValueOf takes a name through the self-test values, the identity, the names of single SLDs and
 * last the status snapshot. An empty optional means that the reading has no value to serve for the
 * name. Nothing is kept between calls except one constant table.
 */
#include "source_attributes.h"

#include <cctype>

namespace qv::tango {

namespace {

// What each SLD has, after its name "Sldn".
const std::vector<AttributeInfo>& SldAttributes() {
    // Built once, on the first call. SldAttribute accepts the names in this table, so a new row
    // also needs a branch in SldValue, or its value stays empty.
    static const std::vector<AttributeInfo> infos = {
        {"On", ValueType::Bool, "", true, "The SLD's output is on; written true it goes on (after the power-on wait)", ""},
        {"Current", ValueType::Double, "mA", false, "Measured SLD current", "0.01"},
        {"Thermistor", ValueType::Double, "Ohm", false, "Measured thermistor resistance", "1"},
        {"TecCurrent", ValueType::Double, "A", false, "Measured TEC current", "0.01"},
        {"PhotodiodeCurrent", ValueType::Double, "uA", false, "Measured photodiode current", "0.1"},
        {"Fault", ValueType::Bool, "", false, "The SLD reports a fault or a TEC error", ""},
    };
    return infos;
}

std::optional<AttributeValue> SldValue(int sld, const std::string& what, const SourceReading& r) {
    if (!r.valuesValid || !r.values) return std::nullopt;
    // An sld of 0 would wrap to a huge index here and fail the size check below.
    const std::size_t index = static_cast<std::size_t>(sld - 1);
    if (index >= r.values->slds.size()) return std::nullopt;
    const SldState& state = r.values->slds[index];
    if (what == "On") return state.on;
    if (what == "Fault") return state.fault || state.tecError;
    // On and Fault come from the status and are served without monitor values; the rest need this
    // SLD's entry, which is there only after a reading got through all SLDs.
    if (index >= r.monitors.size()) return std::nullopt;
    const MonitorValues& m = r.monitors[index];
    if (what == "Current") return m.iReal;
    if (what == "Thermistor") return m.tReal;
    if (what == "TecCurrent") return m.iTec;
    if (what == "PhotodiodeCurrent") return m.ipdReal;
    return std::nullopt;
}

std::optional<AttributeValue> StatusValue(const std::string& name, const SourceReading& r) {
    if (!r.valuesValid || !r.values) return std::nullopt;
    const StatusSnapshot& s = *r.values;
    if (name == "OutputPower") {
        if (!s.powerMonitor) return std::nullopt;
        return static_cast<double>(s.outputPowerMw);
    }
    if (name == "Temperature") return static_cast<double>(s.temperatureC);
    if (name == "Interlock") return s.interlockOpen;
    if (name == "Attenuation") {
        if (!s.attenuator) return std::nullopt;
        // The casts choose the variant's alternative. It must match the ValueType in the
        // description, since the device takes it out with std::get.
        return static_cast<std::int32_t>(s.attenuation);
    }
    return std::nullopt;
}

}  // namespace

std::vector<AttributeInfo> FixedAttributes() {
    return {
        {"Model", ValueType::String, "", false, "The instrument's model", ""},
        {"SerialNumber", ValueType::String, "", false, "The instrument's serial number", ""},
        {"Firmware", ValueType::String, "", false, "The instrument's firmware version", ""},
        {"SldCount", ValueType::Long, "", false, "How many SLDs the instrument has", "1"},
        {"OutputPower", ValueType::Double, "mW", false, "Output power, measured with the power monitor switch on", "0.1"},
        {"Temperature", ValueType::Double, "C", false, "Housing temperature", "1"},
        {"Interlock", ValueType::Bool, "", false, "The interlock is open", ""},
        {"RemoteControl", ValueType::Bool, "", false, "The instrument is under remote control", ""},
        {"SelfTestProgress", ValueType::Long, "%", false, "How far the self-test has come, 0 to 100", "1"},
        {"SelfTestResult", ValueType::Strings, "", false, "The result lines of the last self-test", ""},
    };
}

std::vector<AttributeInfo> InstrumentAttributes(int sldCount, bool attenuator) {
    std::vector<AttributeInfo> infos;
    if (attenuator) infos.push_back({"Attenuation", ValueType::Long, "", true, "Attenuation step, 0 to 9", "1"});
    for (int sld = 1; sld <= sldCount; ++sld) {
        for (AttributeInfo info : SldAttributes()) {
            // The loop variable is a copy, so the shared table keeps its bare names. Two SLDs and
            // an attenuator give 1 + 2 * 6 = 13 entries.
            info.name = "Sld" + std::to_string(sld) + info.name;
            infos.push_back(info);
        }
    }
    return infos;
}

std::optional<std::pair<int, std::string>> SldAttribute(const std::string& name) {
    // The digit check keeps SldCount out, which also begins with "Sld". A name needs at least five
    // characters: prefix, one digit and something after it.
    if (name.size() < 5 || name.compare(0, 3, "Sld") != 0 || !std::isdigit(static_cast<unsigned char>(name[3])))
        return std::nullopt;
    const int sld = name[3] - '0';
    const std::string what = name.substr(4);
    for (const AttributeInfo& info : SldAttributes())
        if (info.name == what) return std::make_pair(sld, what);
    return std::nullopt;
}

std::optional<AttributeValue> ValueOf(const std::string& name, const SourceReading& r) {
    if (name == "SelfTestProgress") return static_cast<std::int32_t>(r.selfTestPercent);
    if (name == "SelfTestResult") return r.selfTestResult;
    // The self-test values above are served even before the instrument has been identified.
    if (!r.identified) return std::nullopt;
    if (name == "Model") return r.identity.model;
    if (name == "SerialNumber") return r.identity.serialNumber;
    if (name == "Firmware") return r.identity.firmware;
    if (name == "SldCount") return static_cast<std::int32_t>(r.identity.sldCount);
    if (name == "RemoteControl") {
        // A failed reading empties the mode, and an empty mode would pass for remote control
        // below.
        if (r.away) return std::nullopt;
        return r.mode != "local";
    }
    if (const auto sld = SldAttribute(name)) return SldValue(sld->first, sld->second, r);
    return StatusValue(name, r);
}

}  // namespace qv::tango
