/*
 * Implements the interruptible wait once for every system, on top of StopSignal and WaitForWakeUp,
 * and wraps it with the stop request and stop code as a StopSource.
 */
#include <algorithm>
#include <chrono>

#include "connection/failure.h"
#include "stop_signal.h"

namespace qv::cli {

namespace {

class SignalStop final : public StopSource {
public:
    const StopRequest& Request() const override { return SignalStopRequest(); }
    // The qualifier matters: unqualified, the member would call itself without end.
    bool WaitOrStop(long long ms) override { return cli::WaitOrStop(ms); }
    int StoppedCode() const override { return StoppedBySignal(StopSignal()); }
};

}  // namespace

StopSource& SignalStopSource() {
    static SignalStop stop;
    return stop;
}

bool WaitOrStop(long long ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Checked before the time, so even a wait of 0 ms reports a pending stop.
        if (StopRequested()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // A wake-up may come early, so the loop measures again. The cap splits 150000 ms into
        // 60000, 60000 and 30000.
        WaitForWakeUp(std::min<long long>(left, 60000));
    }
}

}  // namespace qv::cli
