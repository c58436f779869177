#include "stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qv::cli {

namespace {

volatile sig_atomic_t gStopSignal = 0;
StopRequest gStopRequest;
int gWakePipe[2] = {-1, -1};

void OnStopSignal(int signal) {
    const int savedErrno = errno;
    if (gStopSignal == 0) gStopSignal = signal;
    gStopRequest.Request();
    if (gWakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(gWakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

void InstallStopHandlers() {
    if (gWakePipe[0] < 0 && ::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks; the handler is then gone, so the next one ends the
    // program the default way.
    action.sa_flags = SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGQUIT, &action, nullptr);
    // A hang-up comes twice (from the terminal, and from the shell passing its
    // own on to its jobs), and no one is left to want a quick end: each one only
    // asks.
    action.sa_flags = 0;
    ::sigaction(SIGHUP, &action, nullptr);
    // A reader that went away shows as a failed write, which ends the command
    // the normal way.
    ::signal(SIGPIPE, SIG_IGN);
}

int StopSignal() { return gStopSignal; }

const StopRequest& SignalStopRequest() { return gStopRequest; }

void WaitForWakeUp(long long ms) {
    if (gWakePipe[0] < 0) {
        ::usleep(static_cast<useconds_t>(std::min<long long>(ms, 20) * 1000));
        return;
    }
    pollfd p{gWakePipe[0], POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(ms));
}

}  // namespace qv::cli
