// Windows: a window program gets no termination signals. The end of the user's
// session (log-off, shut-down) is the case to cover: Qt asks the program to
// commit its data first, and the main window then closes as it does on a
// termination signal elsewhere. Windows ends the process soon after that
// question is answered.
//
// The question is a window message, so it can arrive inside a blocking step (a
// self-test, a recording step) whose exchanges let window messages run. That
// step lies below this handler on the stack and cannot go on until the handler
// returns: waiting here for it to put the instrument back would wait for
// nothing, and saying yes would let Windows end the process in the middle of
// it. So the step is asked to stop at its next command, the end of the session
// is refused with a reason Windows shows, and the handler returns at once. The
// step then puts the instrument back and the window closes by itself; Windows,
// which names the program meanwhile, goes on with the log-off once it is gone.
#include <windows.h>

#include <QGuiApplication>
#include <QSessionManager>

#include "close_on_signal.h"
#include "console/MainUnit.h"
#include "shared_ui/guarded.h"

namespace qv {

namespace {
constexpr wchar_t kSessionEndWaitReason[] =
    L"Stopping the self-test or recording step and putting the instrument back as it was found; "
    L"the program then closes by itself.";

void RefuseTheEndUntilClosed(TMainForm& window, QSessionManager& manager) {
    // Asked first, as Qt wants it before a refusal; it also keeps the windows
    // taking input while the session's question is open.
    manager.allowsInteraction();
    manager.cancel();
    ::ShutdownBlockReasonCreate(reinterpret_cast<HWND>(window.winId()), kSessionEndWaitReason);
}
}  // namespace

void CloseOnTerminationSignals(TMainForm& window) {
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager& manager) {
        Guarded(window.Context.dialogs, [&] {
            window.TerminationRequested();
            // Closed: the instrument is handed back and the session may end.
            if (window.isVisible()) RefuseTheEndUntilClosed(window, manager);
        });
    });
}

}  // namespace qv
