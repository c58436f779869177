// The other end of the control channel: sends one command to a running emulator
// and collects its response, so the channel needs no extra tool.
#pragma once

#include <string>
#include <vector>

namespace qv::emu {

struct ControlAnswer {
    bool answered = false;           // false: no emulator reached, or no complete response
    std::string error;               // why not, when not answered
    std::vector<std::string> lines;  // the data lines, then "OK" or "ERR " + reason
};

// Connects to the control socket at path, sends the command and reads the
// response up to its last line, waiting at most timeoutMs for each piece.
ControlAnswer SendControlCommand(const std::string& path, const std::string& command, int timeoutMs = 10000);

}  // namespace qv::emu
