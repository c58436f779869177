// What the device knows of its instrument after each time round its loop: the
// last values with the time they were read, the state the device is in and
// why, in words. Clients are served from here; nothing in it waits on the line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "connection/instrument_report.h"
#include "connection/status_reading.h"

namespace qv::tango {

// The device's states, as Tango names them.
enum class SourceState { Init, On, Off, Running, Disable, Alarm, Fault };

struct SourceReading {
    std::chrono::system_clock::time_point time;  // when the values were read
    SourceState state = SourceState::Init;
    std::string status;  // why the device is in its state, in words

    bool identified = false;  // the instrument answered once: identity holds
    Identity identity;
    bool away = true;  // the instrument does not answer now
    std::string mode;  // "local", "remote" or "service" as last read; empty when away
    // The status and measured values of the last reading under remote control;
    // kept, but no longer valid, once the instrument is away or local.
    std::optional<StatusSnapshot> values;
    std::vector<MonitorValues> monitors;  // SLD 1 to the instrument's count
    bool valuesValid = false;

    int selfTestPercent = 0;
    std::vector<std::string> selfTestResult;  // UTF-8
};

// What the device is doing besides reading (a power-on wait, a self-test):
// empty when nothing.
struct SourceActivity {
    std::string running;  // "Self-test: Step 3 of 12: Optical unit"
    std::string lastFailure;  // how the last command run in the background ended, if it failed
};

// The state and the status text for a reading. failure: why the instrument
// could not be read (empty when it was). locale: for the numbers of the
// status text, as the command line prints them.
void DecideState(SourceReading& reading, const SourceActivity& activity, const std::string& failure,
                 const Locale& locale);

}  // namespace qv::tango
