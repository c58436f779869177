// The stop of the device's work with its instrument: Abort ends a self-test or
// a power-on wait at its next command, and the server's end stops whatever
// runs. The work asks between exchanges and in every wait (StopSource).
#pragma once

#include <signal.h>

#include "connection/failure.h"
#include "connection/stop_source.h"
#include "platform/stop_request.h"

namespace qv::tango {

class PollerStop final : public StopSource {
public:
    void Ask() noexcept { request_.Request(); }
    // Before the next piece of work, so an old stop does not end it.
    void Clear() noexcept { request_.Clear(); }

    const StopRequest& Request() const override { return request_; }
    bool WaitOrStop(long long ms) override;
    // A stopped piece of work ends as the command line's does on SIGTERM.
    int StoppedCode() const override { return StoppedBySignal(SIGTERM); }

private:
    StopRequest request_;
};

}  // namespace qv::tango
