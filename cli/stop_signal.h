// Ctrl+C and SIGTERM (on Windows Ctrl+C and Ctrl+Break) ask the running command to stop at its next safe point;
// a second one ends the program at once, the usual way out of a program that
// seems stuck.
#pragma once

#include "platform/stop_request.h"

namespace qv::cli {

// Installs the handlers; standard output and error going away (a closed pipe)
// then shows as a write error instead of ending the program. One file per
// system: posix_stop_signal.cpp, win32_stop_signal.cpp.
void InstallStopHandlers();

// The signal that asked to stop, or 0.
int StopSignal();
inline bool StopRequested() { return StopSignal() != 0; }

// The same as the request the self-test sequence and the record line ask
// before each exchange.
const StopRequest& SignalStopRequest();

// Waits up to ms milliseconds; returns early, with true, when a stop is asked for.
bool WaitOrStop(long long ms);

// One wait of WaitOrStop: up to ms milliseconds, ended early by a stop request
// (or after a short while where the system gave no way to be woken).
void WaitForWakeUp(long long ms);

}  // namespace qv::cli
