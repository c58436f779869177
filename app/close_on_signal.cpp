/*
 * Carries a signal into the event loop through a pipe: the handler writes one byte, and a notifier
 * on the read end calls the window's TerminationRequested.
 */
#include "close_on_signal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "console/MainUnit.h"

namespace qv {

namespace {

int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop does the rest.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

void CloseOnTerminationSignals(TMainForm& window) {
    // Made before the handlers are installed, so OnSignal has a pipe to write to; non-blocking, so
    // neither a full pipe nor the draining read can hang.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char buffer[16];
        // Empties the pipe, so signals that arrived together lead to one request.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        window.TerminationRequested();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace qv
