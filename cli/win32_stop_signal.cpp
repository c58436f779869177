// Ctrl+C and Ctrl+Break come to a handler that Windows calls on a thread of its
// own; the command sees them as SIGINT, as on other systems.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>

#include "stop_signal.h"

namespace qv::cli {

namespace {

std::atomic<int> gStopSignal{0};
StopRequest gStopRequest;
// Set once a stop is asked for, so that a wait ends at once.
HANDLE gWakeEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // The first one asks; the next one goes on to the system's handler, which
    // ends the program.
    int none = 0;
    if (!gStopSignal.compare_exchange_strong(none, SIGINT)) return FALSE;
    gStopRequest.Request();
    if (gWakeEvent) ::SetEvent(gWakeEvent);
    return TRUE;
}

}  // namespace

void InstallStopHandlers() {
    if (!gWakeEvent) gWakeEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int StopSignal() { return gStopSignal.load(); }

const StopRequest& SignalStopRequest() { return gStopRequest; }

void WaitForWakeUp(long long ms) {
    if (gWakeEvent) {
        ::WaitForSingleObject(gWakeEvent, static_cast<DWORD>(ms));
        return;
    }
    ::Sleep(static_cast<DWORD>(std::min<long long>(ms, 20)));
}

}  // namespace qv::cli
