// The stop of a call through the C interface: qv_cancel, from any thread or a
// signal handler, is one atomic count. A call notes the count when it begins to
// wait for the source, and any cancel after that stops it: while it waits for
// another thread's call, or at its next command once it runs. A cancel while no
// call runs or waits stops nothing later.
#pragma once

#include <atomic>
#include <cstdint>

#include "connection/stop_source.h"
#include "platform/stop_request.h"

namespace qv::capi {

class CancelStop final : public StopSource {
public:
    // Safe inside a signal handler: a lock-free increment and nothing else.
    void Cancel() noexcept { cancels_.fetch_add(1, std::memory_order_relaxed); }
    // The count now, noted by a call as it enters.
    std::uint32_t Ticket() const noexcept { return cancels_.load(std::memory_order_relaxed); }
    bool CancelledSince(std::uint32_t ticket) const noexcept { return Ticket() != ticket; }
    // The call that entered with this ticket starts running.
    void Begin(std::uint32_t ticket);

    void Poll() override;
    const StopRequest& Request() const override { return request_; }
    bool WaitOrStop(long long ms) override;
    // A cancel ends the call as Ctrl+C ends the command line's.
    int StoppedCode() const override;

private:
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "a signal handler may cancel");
    std::atomic<std::uint32_t> cancels_{0};
    std::uint32_t ticket_ = 0;  // of the call running; only its thread reads it
    StopRequest request_;
};

}  // namespace qv::capi
