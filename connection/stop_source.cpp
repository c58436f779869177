/*
 * Gives stop sources that cannot wake a waiter a wait made of short sleeps.
 */
#include "stop_source.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qv {

namespace {
constexpr long long kLookEveryMs = 20;
}

bool StopSource::WaitLookingForStop(long long ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (Requested()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // Sleeps no longer than what is left: a 50 ms wait sleeps about 20, 20 and 10 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, kLookEveryMs)));
    }
}

}  // namespace qv
