// A request to stop a long piece of work with the instrument at its next safe
// point. The work owns no window: whoever wants it to stop (a button, the main
// window's closing, a signal handler) calls Request, and the work asks Requested
// before each exchange. Request and Requested are safe inside a signal handler.
//
//     StopRequest stop;
//     SelfTestSequence sequence(driver, clock, report, save, &stop);
//     ...  // elsewhere, even in a SIGINT handler: stop.Request();
//     if (sequence.Run() == SelfTestSequence::Outcome::Stopped) ...
#pragma once

#include <atomic>

namespace qv {

class StopRequest {
public:
    void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    // Made by the owner before the work starts, so an old request does not stop it.
    void Clear() noexcept { requested_.store(false, std::memory_order_relaxed); }
    bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may set the request");
    std::atomic<bool> requested_{false};
};

}  // namespace qv
