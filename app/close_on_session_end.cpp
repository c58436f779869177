// Windows: a window program gets no termination signals. The end of the user's
// session is the case to cover; Qt asks the program to commit its data first,
// and the main window then closes as it does on a termination signal elsewhere
// (a running self-test is stopped and the instrument put back first).
#include <QGuiApplication>
#include <QSessionManager>

#include "close_on_signal.h"
#include "console/MainUnit.h"

namespace qv {

void CloseOnTerminationSignals(TMainForm& window) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.TerminationRequested(); });
}

}  // namespace qv
