// Reading the instrument's state as data: the status the command line prints
// (and a script gets as a dict), and the measured values of one SLD. The caller
// has the instrument under remote control; every value is answered to its own
// query or the reading raises Failure.
#pragma once

#include <string>

#include "instrument_report.h"
#include "session.h"

namespace qv {

// Switches, channel states with the interlock, temperature and output power, and
// the attenuation where there is an attenuator (known from "UO", which the caller
// asks once). mode: the mode the instrument was found in.
StatusSnapshot ReadStatus(Session& session, const std::string& mode);

// The measured values of one SLD that the record line keeps, as numbers to the
// digits the window shows them with.
struct MonitorValues {
    double iTec = 0;     // I_TEC [A]
    double tReal = 0;    // T_REAL [Ohm]
    double iReal = 0;    // I_REAL [mA]
    double ipdReal = 0;  // IPD_REAL [uA]
};

// The values as the driver holds them from the last reading of SLD n.
MonitorValues MonitorValuesOf(const TSLDriver& driver, int sld);
// Asks for them ("UM" n 1, 5, 6, 7). Raises Failure (2) when there is no SLD n.
MonitorValues ReadMonitor(Session& session, int sld);

// The output power [mW] as shown: to 0.1 mW.
double OutputPowerShown(const TSLDriver& driver);

}  // namespace qv
