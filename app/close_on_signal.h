// SIGINT, SIGTERM and a hang-up (SIGHUP: the terminal the program was started
// from closed, or the SSH connection it runs over dropped) close the main window
// the normal way, so the instrument is handed back to local control and the
// window state is saved before the end.
#pragma once

namespace qv {

class TMainForm;

// Installs the handlers; a signal then reaches the window's TerminationRequested
// from the event loop.
void CloseOnTerminationSignals(TMainForm& window);

}  // namespace qv
