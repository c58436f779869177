// The control channel's command language: one text line in, response lines out.
// The same commands set up the faults given on the command line at start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instrument.h"
#include "line_faults.h"
#include "received_log.h"

namespace qv::emu {

// What the control commands ask of the serial line itself.
class LinkActions {
public:
    virtual ~LinkActions() = default;
    virtual bool Plugged() const = 0;
    // Closes the pseudo-terminal, so the program's side hangs up, and removes the link.
    virtual bool Unplug(std::string& error) = 0;
    // A new pseudo-terminal behind the same link path.
    virtual bool Replug(std::string& error) = 0;
    // Writes bytes to the line at once, outside any command and reply.
    virtual bool WriteNow(const std::string& bytes, std::string& error) = 0;
    virtual void Quit() = 0;
};

struct ControlContext {
    Instrument& instrument;
    LineFaults& faults;
    ReceivedLog& log;
    LinkActions& link;
    std::int64_t instrumentMs;  // the instrument's own time
};

// Carries out one control line. The response is zero or more data lines followed
// by a last line that is "OK" or "ERR " + reason.
std::vector<std::string> RunControlCommand(const std::string& line, ControlContext& context);

}  // namespace qv::emu
