// What the command-line program's exit status tells a script.
#pragma once

#include <stdexcept>
#include <string>

namespace qv::cli {

enum ExitCode : int {
    kDone = 0,
    kRefused = 1,     // the instrument refused, or reported a fault
    kUsage = 2,       // the command line is wrong
    kPortError = 3,   // the port cannot be opened, hangs up, or holds no supported instrument
    kNoAnswer = 4,    // the instrument does not answer
    kFileError = 5,   // a file named on the command line cannot be written
};

// A signal (Ctrl+C, SIGTERM) stopped a command before it was done: 128 + the
// signal's number, as a shell reports a program ended by it.
inline int StoppedBySignal(int signal) { return 128 + signal; }

// Ends a command with an exit status and a message for the person or script
// that ran it.
class Failure : public std::runtime_error {
public:
    Failure(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

}  // namespace qv::cli
