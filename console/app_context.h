// What the windows are given by the program entry (or by a test): the operating
// system seams and the folder the configuration and record files live in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs.h"
#include "platform/clock.h"
#include "platform/formatting.h"
#include "platform/host.h"
#include "platform/serial_port.h"

namespace qv {

struct AppContext {
    SerialPort& port;
    Clock& clock;
    Host& host;
    Dialogs& dialogs;
    std::string programDir;    // with its trailing separator
    std::string logFileName;   // the trace log
    Locale locale;
    // Lists the serial ports present (names as the settings dialog shows them).
    std::function<std::vector<std::string>()> listPorts;
};

}  // namespace qv
