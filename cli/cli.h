// The command-line program from its arguments to its exit status, free of the
// program entry so that the pieces the entry supplies can be swapped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_locations.h"
#include "platform/formatting.h"
#include "platform/port_list.h"

namespace qv::cli {

struct ProgramEnvironment {
    Locale locale;  // the system's number and date formats
    FileLocations files;  // the configuration file and the trace log, as the window program finds them
    PortLister& ports;
};

int RunCli(const std::vector<std::string>& args, const ProgramEnvironment& environment);

}  // namespace qv::cli
