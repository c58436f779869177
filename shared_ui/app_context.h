// What the windows are given by the program entry (or by a test): the operating
// system seams, where the program's files live, and what the command line asked
// of this run.
#pragma once

#include <string>

#include "dialogs.h"
#include "platform/clock.h"
#include "platform/file_locations.h"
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
    FileLocations files;  // the configuration file, the record file and the trace log
    Locale locale;
    // The serial ports the system reports, for the settings dialog.
    PortLister& portList;
    // For this run only, from the command line; neither is saved.
    std::string portForThisRun{};        // empty: the saved port
    bool serviceViewForThisRun = false;  // the service view whatever the configuration says
};

}  // namespace qv
