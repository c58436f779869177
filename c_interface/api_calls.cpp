// The calls on the instrument: remote and local control, the status, the SLDs,
// the measured values, the attenuation and the switches. Each is one command
// of the command line, with its exchanges on the line.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "connection/control.h"
#include "connection/instrument_report.h"
#include "entry.h"

using namespace qv;
using namespace qv::capi;

namespace {

// Reads the count from the source's stored info, not through Run, so checking an SLD number takes
// no command of its own.
int SldCount(const Source& source) {
    return source.Info([](const SourceInfo& i) { return i.identity.sldCount; });
}

// Returns the code Fail gives, so a caller can hand it straight back. With four SLDs and sld 7 the
// text reads "There is no SLD 7: the instrument has 4 SLDs"; only a count of 1 drops the plural s.
std::int32_t NoSld(Source& source, std::int32_t sld) {
    const int count = SldCount(source);
    return source.Fail(QV_ERROR_ARGUMENT, "There is no SLD " + std::to_string(sld) + ": the instrument has " +
                                              std::to_string(count) + " SLD" + (count == 1 ? "" : "s"));
}

// SLDs are numbered from 1: with four, 1 to 4 pass and 0 or 5 do not. QV_ALL_SLDS gets no special
// treatment here, so a call that accepts it has to test for it first.
bool IsSld(const Source& source, std::int32_t sld) { return sld >= 1 && sld <= SldCount(source); }

std::int32_t SwitchSld(qv_source* source, std::int32_t sld, bool on) {
    return WithSource(source, [&](Source& s) {
        if (sld != QV_ALL_SLDS && !IsSld(s, sld)) return NoSld(s, sld);
        // The interface's value for all SLDs is translated into the connection's own constant, so
        // the two need not be equal.
        const int target = sld == QV_ALL_SLDS ? kAllSlds : sld;
        return s.Run([&](ScriptConnection& c) { c.SwitchSld(target, on); });
    });
}

}  // namespace

extern "C" {

int32_t qv_remote(qv_source* source) {
    return WithSource(source, [](Source& s) { return s.Run([](ScriptConnection& c) { c.Remote(); }); });
}

int32_t qv_local(qv_source* source) {
    return WithSource(source, [](Source& s) { return s.Run([](ScriptConnection& c) { c.Local(); }); });
}

int32_t qv_status_json(qv_source* source, char* json, int32_t size) {
    return WithSource(source, [&](Source& s) {
        // Checked before Run, so no command is spent on an answer that has nowhere to go.
        if (!json || size <= 0) return NoPlaceFor(s, "the JSON");
        std::string text;
        const std::int32_t code = s.Run([&](ScriptConnection& c) { text = StatusJson(c.Status()); });
        return code == QV_OK ? GiveText(s, text, json, size) : code;
    });
}

int32_t qv_sld_on(qv_source* source, int32_t sld) { return SwitchSld(source, sld, true); }

int32_t qv_sld_off(qv_source* source, int32_t sld) { return SwitchSld(source, sld, false); }

// All four places are required, even if the caller wants one value. They are written only after
// Run has succeeded, so a failed call leaves every one of them as it was.
int32_t qv_monitor(qv_source* source, int32_t sld, double* i_tec, double* t_real, double* i_real, double* ipd_real) {
    return WithSource(source, [&](Source& s) {
        if (!i_tec || !t_real || !i_real || !ipd_real) return NoPlaceFor(s, "the values");
        if (!IsSld(s, sld)) return NoSld(s, sld);
        MonitorValues values;
        const std::int32_t code = s.Run([&](ScriptConnection& c) { values = c.Monitor(sld); });
        if (code != QV_OK) return code;
        *i_tec = values.iTec;
        *t_real = values.tReal;
        *i_real = values.iReal;
        *ipd_real = values.ipdReal;
        return QV_OK;
    });
}

int32_t qv_attenuation(qv_source* source, int32_t* step) {
    return WithSource(source, [&](Source& s) {
        if (!step) return NoPlaceFor(s, "the step");
        std::optional<int> read;
        const std::int32_t code = s.Run([&](ScriptConnection& c) { read = c.Attenuation(); });
        // A reply without a step still counts as success and gives -1, which cannot be confused
        // with the steps 0 to 9.
        if (code == QV_OK) *step = read.value_or(-1);
        return code;
    });
}

int32_t qv_set_attenuation(qv_source* source, int32_t step) {
    return WithSource(source, [&](Source& s) {
        if (step < 0 || step > 9)
            return s.Fail(QV_ERROR_ARGUMENT, "The attenuation step is 0 to 9, not " + std::to_string(step));
        return s.Run([&](ScriptConnection& c) { c.SetAttenuation(step); });
    });
}

// Switch n is reported in bit n - 1: with only switches 1 and 3 on, the result is 1 + 4 = 5.
int32_t qv_switches(qv_source* source, int32_t* on_bits) {
    return WithSource(source, [&](Source& s) {
        if (!on_bits) return NoPlaceFor(s, "the switches");
        std::int32_t bits = 0;
        const std::int32_t code = s.Run([&](ScriptConnection& c) {
            // Listed in the order of ListedSwitches, each by its key.
            const auto switches = c.Switches();
            // The keys carry no number, so the numbers are paired with the states by position; the
            // loop stops at the shorter of the two lists.
            const std::vector<int> numbers = ListedSwitches(c.Identify().sldCount);
            for (std::size_t i = 0; i < switches.size() && i < numbers.size(); ++i)
                if (switches[i].second) bits |= 1 << (numbers[i] - 1);
        });
        if (code == QV_OK) *on_bits = bits;
        return code;
    });
}

int32_t qv_set_switch(qv_source* source, int32_t number, int32_t on) {
    return WithSource(source, [&](Source& s) {
        const std::vector<int> listed = ListedSwitches(SldCount(s));
        // The number must be one listed for this SLD count; the refusal names each listed switch
        // with its number, so the caller can see the choice.
        if (std::find(listed.begin(), listed.end(), number) == listed.end()) {
            std::string known;
            for (int n : listed) known += (known.empty() ? "" : ", ") + std::to_string(n) + " " + SwitchName(n);
            return s.Fail(QV_ERROR_ARGUMENT, "There is no switch " + std::to_string(number) + "; the switches are " + known);
        }
        return s.Run([&](ScriptConnection& c) { c.SetSwitch(number, on != 0); });
    });
}

}  // extern "C"
