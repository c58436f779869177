#include "cancel_stop.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "connection/failure.h"

namespace qv::capi {

namespace {
constexpr long long kLookEveryMs = 20;
}

void CancelStop::Begin(std::uint32_t ticket) {
    ticket_ = ticket;
    request_.Clear();
    Poll();
}

void CancelStop::Poll() {
    if (CancelledSince(ticket_)) request_.Request();
}

bool CancelStop::WaitOrStop(long long ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (Requested()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, kLookEveryMs)));
    }
}

int CancelStop::StoppedCode() const { return StoppedBySignal(SIGINT); }

}  // namespace qv::capi
