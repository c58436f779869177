// The stop of a script's long call: Ctrl+C in a Python script. Python's own
// signal handler only notes the signal; the KeyboardInterrupt is raised when
// someone holding the interpreter asks for it (PyErr_CheckSignals), which the
// connection does between commands and during its waits (Poll). The exception
// is kept and raised once the call has put the instrument back. An exception
// raised by a script's callback (the self-test's progress) stops the call the
// same way. Closing the Source stops the call in flight for good: that stop is
// never cleared, and it leaves Ctrl+C to Python.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>

#include "connection/stop_source.h"

namespace qv::python {

class PythonStop final : public StopSource {
public:
    // Asks Python for a pending signal; takes the interpreter for it. Only the
    // main thread sees signals, as in Python itself.
    void Poll() override;
    const StopRequest& Request() const override { return request_; }
    bool WaitOrStop(long long ms) override;
    int StoppedCode() const override;

    // Stops the call because of the exception set in the interpreter now, which
    // is taken from there and kept. Called holding the interpreter.
    void StopWithPendingError();
    // The Source is closing: the call in flight stops at its next command, and
    // every later one at its first. Needs no interpreter.
    void StopForClose();
    // A new call begins. Called holding the interpreter.
    void Clear();
    // Raises the exception that stopped the call, if one did (a KeyboardInterrupt
    // when none was kept and the stop was not for closing). Called holding the
    // interpreter.
    void RaiseIfStopped();
    // From now on nothing asks the interpreter (the object is going away).
    void StopPolling() { polling_ = false; }

private:
    StopRequest request_;
    std::atomic<bool> closing_{false};
    bool polling_ = true;
    pybind11::object type_, value_, traceback_;
};

}  // namespace qv::python
