/*
 * Turns one reading, the background activity and the last read failure into a device state and its
 * status text. The first check that matches sets both and returns, so their order is the priority:
 * failure, local control, no values yet, background work, alarms, then on or off. Nothing else in
 * the reading is changed.
 */
#include "source_reading.h"

#include <algorithm>

namespace qv::tango {

namespace {

// The alarms the window shows in red, one line each; none: empty.
std::string AlarmLines(const StatusSnapshot& status) {
    std::string lines;
    if (status.interlockOpen) lines += "Interlock open\n";
    for (const SldState& sld : status.slds) {
        if (sld.tecError) lines += "SLD " + std::to_string(sld.number) + ": TEC error\n";
        if (sld.currentLimit) lines += "SLD " + std::to_string(sld.number) + ": current limit\n";
    }
    return lines;
}

bool AnySldOn(const StatusSnapshot& status) {
    return std::any_of(status.slds.begin(), status.slds.end(), [](const SldState& s) { return s.on; });
}

// Puts the last background failure on a line of its own above the text, whatever state was chosen;
// only the Fault text goes without it.
std::string WithFailure(std::string text, const SourceActivity& activity) {
    if (!activity.lastFailure.empty()) text = activity.lastFailure + "\n" + text;
    return text;
}

}  // namespace

void DecideState(SourceReading& reading, const SourceActivity& activity, const std::string& failure,
                 const Locale& locale) {
    if (!failure.empty()) {
        reading.state = SourceState::Fault;
        reading.status = failure + "\nThe device tries again by itself until the instrument answers.";
        return;
    }
    // Must come before anything that looks at the values: those kept from earlier remote control
    // may be out of date and must not show as On or Alarm.
    if (reading.mode == "local") {
        reading.state = activity.running.empty() ? SourceState::Disable : SourceState::Running;
        reading.status = WithFailure(
            activity.running.empty()
                ? "Under local control at the instrument's front panel: run Remote to take remote control"
                : activity.running,
            activity);
        return;
    }
    if (!reading.values && activity.running.empty()) {
        // Answered, and the first reading is on its way: without fast replies a
        // four-SLD instrument takes a few seconds.
        reading.state = SourceState::Init;
        reading.status = WithFailure("Reading the state of the " + reading.identity.model + " #" +
                                         reading.identity.serialNumber + " for the first time",
                                     activity);
        return;
    }
    // Values can be missing from here on only while something runs.
    const std::string values = reading.values ? StatusText(*reading.values, locale) : std::string();
    if (!activity.running.empty()) {
        reading.state = SourceState::Running;
        reading.status = WithFailure(activity.running + "\n" + values, activity);
        return;
    }
    const std::string alarms = reading.values ? AlarmLines(*reading.values) : std::string();
    if (!alarms.empty()) {
        reading.state = SourceState::Alarm;
        // Each alarm line ends in a newline, so the values follow directly: an open interlock and
        // SLD 2 at its limit give "Interlock open", "SLD 2: current limit", then the values.
        reading.status = WithFailure(alarms + values, activity);
        return;
    }
    reading.state = reading.values && AnySldOn(*reading.values) ? SourceState::On : SourceState::Off;
    reading.status = WithFailure(values, activity);
}

}  // namespace qv::tango
