// The command-line program from its arguments to its exit status, free of the
// program entry so that the pieces the entry supplies can be swapped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/formatting.h"

namespace qv::cli {

struct ProgramEnvironment {
    Locale locale;  // the system's number and date formats
    // The text of `ports`: every serial port present with its description.
    std::function<std::string()> listPorts;
};

int RunCli(const std::vector<std::string>& args, const ProgramEnvironment& environment);

}  // namespace qv::cli
