/*
 * Turns a change of the cancel count since the running call's ticket into a stop request, cleared
 * as each call begins.
 */
#include "cancel_stop.h"

#include <signal.h>

#include "connection/failure.h"

namespace qv::capi {

void CancelStop::Begin(std::uint32_t ticket) {
    ticket_ = ticket;
    request_.Clear();
    // A cancel that came between taking the ticket and this start counts at once.
    Poll();
}

void CancelStop::Poll() {
    if (CancelledSince(ticket_)) request_.Request();
}

bool CancelStop::WaitOrStop(long long ms) { return WaitLookingForStop(ms); }

int CancelStop::StoppedCode() const { return StoppedBySignal(SIGINT); }

}  // namespace qv::capi
