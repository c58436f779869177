// SIGINT and SIGTERM close the main window the normal way, so the instrument is
// handed back to local control and the window state is saved before the end.
#pragma once

class QWidget;

namespace qv {

// Installs the handlers; a signal then closes window from the event loop.
void CloseOnTerminationSignals(QWidget& window);

}  // namespace qv
