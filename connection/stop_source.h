// Where a stop comes from for a long call: the command line's signal handlers
// (Ctrl+C, SIGTERM, a hang-up), or Ctrl+C in a Python script, which Python
// itself notes and a script's module must ask it about. Every wait of the
// connection and every exchange of the driver asks here, so a stop ends a call
// at its next command, after the one in flight.
#pragma once

#include "platform/stop_request.h"

namespace qv {

class StopSource {
public:
    virtual ~StopSource() = default;

    // Looks for a stop that no signal handler could set (a script's Ctrl+C) and
    // sets the request when there is one. Cheap; called between commands.
    virtual void Poll() {}
    // Set once a stop was asked for; the self-test sequence and the record line
    // ask it before each exchange.
    virtual const StopRequest& Request() const = 0;
    bool Requested() {
        Poll();
        return Request().Requested();
    }
    // Waits up to ms milliseconds; returns early, with true, when a stop is asked for.
    virtual bool WaitOrStop(long long ms) = 0;
    // The status a stopped call ends with: 128 + the signal, as a shell reports it.
    virtual int StoppedCode() const = 0;

protected:
    // A WaitOrStop for a stop that no one wakes a waiter for: it looks every 20 ms.
    bool WaitLookingForStop(long long ms);
};

}  // namespace qv
