#include <chrono>
#include <cstdio>

#include "commands.h"
#include "exit_codes.h"
#include "pace.h"
#include "standard_output.h"
#include "stop_signal.h"

namespace qv::cli {

namespace {
constexpr int kStatePollMs = 200;
}

void Print(const std::string& text) { WriteStandardOutput(text); }

// Standard error unwritable leaves nowhere to say so.
void Complain(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void Tell(const std::string& text) { Complain(std::string(kProgram) + ": " + text + "\n"); }

bool WaitForState(Session& session, double timeoutSeconds, const std::string& query,
                  const std::function<bool()>& reached) {
    const auto deadline = DeadlineIn(timeoutSeconds);
    for (;;) {
        if (reached()) return true;
        if (Steady::now() >= deadline) return false;
        if (WaitOrStop(kStatePollMs))
            throw Failure(StoppedBySignal(StopSignal()), "Stopped before the instrument reported the state");
        session.Request(query);
    }
}

}  // namespace qv::cli
