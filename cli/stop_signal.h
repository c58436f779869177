// Ctrl+C, SIGTERM, SIGQUIT and a hang-up (SIGHUP: the terminal or the SSH
// connection went away) ask the running command to stop at its next safe point,
// so that it hands the instrument back as it found it. A second Ctrl+C, SIGTERM
// or SIGQUIT ends the program at once, the usual way out of a program that seems
// stuck. On Windows: Ctrl+C and Ctrl+Break the same way; closing the console
// window, logging off and shutting down ask to stop and hold the program's end
// until the command is over (see win32_console_control.h).
#pragma once

#include "connection/stop_source.h"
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

// All of the above for the connection's waits and long calls.
StopSource& SignalStopSource();

// One wait of WaitOrStop: up to ms milliseconds, ended early by a stop request
// (or after a short while where the system gave no way to be woken).
void WaitForWakeUp(long long ms);

}  // namespace qv::cli
