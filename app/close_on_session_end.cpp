// Windows: a window program gets no termination signals. The end of the user's
// session is the case to cover; Qt asks the program to commit its data first,
// and closing the main window then does what closing it by hand does.
#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>

#include "close_on_signal.h"

namespace qv {

void CloseOnTerminationSignals(QWidget& window) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.close(); });
}

}  // namespace qv
