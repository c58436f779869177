// What the windows are given by the program entry (or by a test): the operating
// system seams and the folder the configuration and record files live in.
#pragma once

#include <string>

#include "dialogs.h"
#include "platform/clock.h"
#include "platform/formatting.h"
#include "platform/host.h"
#include "platform/port_list.h"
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
    // The serial ports the system reports, for the settings dialog.
    PortLister& portList;
};

}  // namespace qv
