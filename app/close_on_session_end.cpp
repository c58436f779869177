// Windows: a window program gets no termination signals. The end of the user's
// session (log-off, shut-down) is the case to cover: Qt asks the program to
// commit its data first, and the main window then closes as it does on a
// termination signal elsewhere (a running self-test or recording step is
// stopped and the instrument put back first). Windows ends the process soon
// after that question is answered, so the answer waits for the close, within
// the few seconds Windows gives.
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSessionManager>

#include "close_on_signal.h"
#include "console/MainUnit.h"

namespace qv {

namespace {
constexpr int kSessionEndHoldMs = 4500;
}  // namespace

void CloseOnTerminationSignals(TMainForm& window) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
        window.TerminationRequested();
        const QDeadlineTimer deadline(kSessionEndHoldMs);
        while (window.isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    });
}

}  // namespace qv
