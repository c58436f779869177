#include <algorithm>
#include <chrono>

#include "stop_signal.h"

namespace qv::cli {

bool WaitOrStop(long long ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (StopRequested()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        WaitForWakeUp(std::min<long long>(left, 60000));
    }
}

}  // namespace qv::cli
