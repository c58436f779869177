// The stop requests of the console's control events (win32_console_control.h).
#include <windows.h>

#include <algorithm>
#include <csignal>

#include "stop_signal.h"
#include "win32_console_control.h"

namespace qv::cli {

namespace {

BOOL WINAPI OnConsoleControl(DWORD event) { return ProgramConsoleControl().OnEvent(event); }

bool EndsTheProgram(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

}  // namespace

// Both events are manual-reset and start unset: once set they stay set, so every later wait on
// them returns at once.
ConsoleControl::ConsoleControl()
    : wake_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)), ended_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

ConsoleControl::~ConsoleControl() {
    if (wake_) ::CloseHandle(wake_);
    if (ended_) ::CloseHandle(ended_);
}

bool ConsoleControl::AskToStop(int signal) {
    int none = 0;
    // Only the first request swaps the 0 for its signal; later ones leave that signal in place.
    // It's stored before the event is set, so a woken waiter already finds StopSignal nonzero.
    if (!stopSignal_.compare_exchange_strong(none, signal)) return false;
    request_.Request();
    if (wake_) ::SetEvent(wake_);
    return true;
}

BOOL ConsoleControl::OnEvent(DWORD event, DWORD endWaitMs) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return AskToStop(SIGINT) ? TRUE : FALSE;
    if (!EndsTheProgram(event)) return FALSE;
    // The result is ignored on purpose: a close that follows an earlier Ctrl+C must still wait for
    // the command to end.
    AskToStop(SIGTERM);
    if (ended_) ::WaitForSingleObject(ended_, endWaitMs);
    return TRUE;
}

void ConsoleControl::CommandEnded() {
    // The event stays set, so a close arriving after this returns without waiting.
    if (ended_) ::SetEvent(ended_);
}

void ConsoleControl::WaitForWakeUp(long long ms) {
    if (wake_) {
        ::WaitForSingleObject(wake_, static_cast<DWORD>(ms));
        // Without an event nothing can end the sleep early, so it lasts at most 20 ms and the
        // caller's loop checks for a stop again.
        return;
    }
    ::Sleep(static_cast<DWORD>(std::min<long long>(ms, 20)));
}

ConsoleControl& ProgramConsoleControl() {
    // Never destroyed: a handler's thread may still hold it while the program ends.
    static ConsoleControl* const control = new ConsoleControl;
    return *control;
}

void InstallStopHandlers() {
    // Creates the object before the handler is registered, so the first event finds it ready.
    ProgramConsoleControl();
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int StopSignal() { return ProgramConsoleControl().StopSignal(); }

const StopRequest& SignalStopRequest() { return ProgramConsoleControl().Request(); }

void WaitForWakeUp(long long ms) { ProgramConsoleControl().WaitForWakeUp(ms); }

}  // namespace qv::cli
