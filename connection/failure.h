// What ended a call on the instrument before it was done, told the way the
// command line's exit status tells it to a script; the C interface returns a
// code of its own for each (and the Python package raises an exception).
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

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
inline bool IsStoppedCode(int code) { return code > 128; }

// Ends a command with an exit status and a message for the person or script
// that ran it.
class Failure : public std::runtime_error {
public:
    Failure(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

    // The port failed while it was open (the instrument was unplugged or switched
    // off): the same exit status as a port that cannot be opened, but a script
    // that holds the connection can wait for the instrument's return.
    static Failure LinkLost(const std::string& message) {
        Failure failure(kPortError, message);
        failure.linkLost_ = true;
        return failure;
    }
    bool IsLinkLost() const { return linkLost_; }

private:
    int code_;
    bool linkLost_ = false;
};

}  // namespace qv
