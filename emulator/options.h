// The emulator's command line.
#pragma once

#include <string>
#include <vector>

#include "instrument.h"

namespace qv::emu {

struct Options {
    std::string linkPath;                     // default: DefaultLinkPath()
    std::string controlPath;                  // default: link path + ".ctl"
    std::string logPath;                      // empty: no log file
    InstrumentConfig instrument;
    int answerMs = 0;        // [ms] the instrument's answer time ...
    int answerSpreadMs = 0;  // [ms] ... and a random spread on top of it
    std::vector<std::string> controlCommands; // run through the control channel's language at start
    // Words after the options: a control command to send to a running emulator
    // (at controlPath) instead of starting one.
    std::string commandToSend;
    bool help = false;
    bool version = false;
};

// $XDG_RUNTIME_DIR/quorvantidel-emulator, or /tmp/quorvantidel-emulator-<uid>.
std::string DefaultLinkPath();

// False with a message when the command line is not understood.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);

extern const char kUsage[];

}  // namespace qv::emu
