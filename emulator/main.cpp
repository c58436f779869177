// quorvantidel-emulator: a simulated light source on a pseudo-terminal, for demos
// and as the fixture of the integration tests. See README.md.
#include <csignal>
#include <cstdio>
#include <string>

#include "control_client.h"
#include "emulator.h"
#include "options.h"
#include "platform/build_info.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

// SIGINT, SIGTERM and SIGHUP stay blocked except while the loop waits in ppoll,
// so a stop request is never lost between a check and the wait.
sigset_t BlockStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&old, s);
    return old;
}

// Sends one control command to a running emulator and prints its answer: the
// data lines and "OK" on standard output, an "ERR" line on standard error.
int SendOneCommand(const qv::emu::Options& options) {
    const qv::emu::ControlAnswer answer = qv::emu::SendControlCommand(options.controlPath, options.commandToSend);
    if (!answer.answered) {
        std::fprintf(stderr, "quorvantidel-emulator: %s\n", answer.error.c_str());
        return 3;
    }
    for (std::size_t i = 0; i + 1 < answer.lines.size(); ++i) std::printf("%s\n", answer.lines[i].c_str());
    const std::string& last = answer.lines.back();
    if (last == "OK") {
        std::printf("%s\n", last.c_str());
        return 0;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", last.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    qv::emu::Options options;
    std::string error;
    if (!qv::emu::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quorvantidel-emulator: %s\n%s", error.c_str(), qv::emu::kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(qv::emu::kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(qv::VersionText("quorvantidel-emulator").c_str(), stdout);
        return 0;
    }
    if (!options.commandToSend.empty()) return SendOneCommand(options);
    const sigset_t waitMask = BlockStopSignals();
    qv::emu::Emulator emulator(options);
    if (!emulator.Start(error)) {
        std::fprintf(stderr, "quorvantidel-emulator: %s\n", error.c_str());
        return 1;
    }
    // The first line is what a caller waits for: the port path, ready to open.
    std::printf("%s\ncontrol %s\n", options.linkPath.c_str(), options.controlPath.c_str());
    std::fflush(stdout);
    return emulator.Run(g_stop, waitMask);  // the destructors remove the link and the socket
}
