/*
 * Polls the instrument until a condition on the driver's decoded state holds, testing it before
 * the deadline so that a state already reached returns true even with a timeout of zero.
 */
#include "state_wait.h"

#include "failure.h"
#include "pace.h"

namespace qv {

namespace {
constexpr int kStatePollMs = 200;
}

bool WaitForState(Session& session, double timeoutSeconds, const std::string& query,
                  const std::function<bool()>& reached) {
    const auto deadline = DeadlineIn(timeoutSeconds);
    for (;;) {
        if (reached()) return true;
        if (Steady::now() >= deadline) return false;
        if (session.Stop().WaitOrStop(kStatePollMs))
            throw Failure(session.Stop().StoppedCode(), "Stopped before the instrument reported the state");
        session.Request(query);
    }
}

}  // namespace qv
