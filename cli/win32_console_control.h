// What the command line does with the console's control events, which Windows
// delivers on a thread of its own:
// - Ctrl+C and Ctrl+Break ask the command to stop at its next safe point; a
//   second one goes on to the system's handler, which ends the program at once.
// - Closing the console window, logging off and shutting down ask the same; but
//   Windows ends the program as soon as the handler returns (and in any case after
//   a few seconds), so the handler holds the end until the command has handed the
//   instrument back, or until it has waited as long as Windows allows.
// The command sees every stop request as a signal, as on other systems: SIGINT for
// Ctrl+C and Ctrl+Break, SIGTERM for the others.
#pragma once

#include <windows.h>

#include <atomic>

#include "platform/stop_request.h"

namespace qv::cli {

class ConsoleControl {
public:
    // Below the five seconds Windows gives a console program to end after its
    // window was closed [ms].
    static constexpr DWORD kEndWaitMs = 4500;

    ConsoleControl();
    ~ConsoleControl();
    ConsoleControl(const ConsoleControl&) = delete;
    ConsoleControl& operator=(const ConsoleControl&) = delete;

    // The handler: TRUE when the event was handled here. `endWaitMs`: how long a
    // close, log-off or shut-down waits for CommandEnded.
    BOOL OnEvent(DWORD event, DWORD endWaitMs = kEndWaitMs);

    // The command is over and the instrument handed back: the program may end.
    void CommandEnded();

    // The signal that asked to stop, or 0.
    int StopSignal() const { return stopSignal_.load(); }
    const StopRequest& Request() const { return request_; }

    // Waits up to ms milliseconds, ended early by a stop request.
    void WaitForWakeUp(long long ms);

private:
    // True for the first request only.
    bool AskToStop(int signal);

    std::atomic<int> stopSignal_{0};
    StopRequest request_;
    HANDLE wake_;   // set once a stop is asked for, so that a wait ends at once
    HANDLE ended_;  // set once the command is over
};

// The one the program's handler uses.
ConsoleControl& ProgramConsoleControl();

}  // namespace qv::cli
