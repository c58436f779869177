// selftest: the window's self-test sequence and report (connection/selftest_run.h),
// with progress on the terminal and the confirmation asked at the prompt.
#include <unistd.h>

#include <cstdio>

#include "commands.h"
#include "connection/failure.h"
#include "connection/report_files.h"
#include "connection/selftest_run.h"
#include "connection/text_output.h"
#include "progress_line.h"
#include "stop_signal.h"

namespace qv::cli {

namespace {

constexpr char kConfirmation[] =
    "To continue self test disconnect optical cable from the device and put the lid on the FC/APC adapter.";

// The confirmation the window asks before a self-test, asked at the terminal.
bool Confirm(Session& session) {
    const TSLDriver& driver = session.Driver();
    Complain("Self-test of " + TerminalTextFromCp1251(driver.ModelName) + " #" + TerminalTextFromCp1251(driver.SerialNumber) +
             " on " + session.PortName() + ".\n" + kConfirmation + "\nContinue? [y/N] ");
    char answer[64] = {};
    const bool read = std::fgets(answer, sizeof answer, stdin) != nullptr;
    if (StopRequested()) throw Failure(StoppedBySignal(StopSignal()), "\nStopped; nothing was changed");
    if (!read) Complain("\n");
    const std::string text(answer);
    return text == "y\n" || text == "Y\n" || text == "yes\n" || text == "Yes\n";
}

}  // namespace

int RunSelfTest(CommandContext& c) {
    Session& session = c.session;
    // The sequence hands the instrument back to local control itself when it
    // began there, so it must know the mode the instrument is in.
    session.ReadMode();
    if (!c.options.yes && !Confirm(session)) {
        Complain("Self-test cancelled; nothing was changed\n");
        return kRefused;
    }

    const SelfTestFiles files{RtfReportPath(c.options.reportPath), c.options.textPath};
    Clock& clock = session.Time();
    ProgressLine progress(::isatty(STDERR_FILENO) == 1, Complain);
    const SelfTestWatch watch{
        [&](SelfTestStage stage, int channel) { progress.StageStarted(stage, channel, clock.MonotonicMs()); },
        [&] { progress.Tick(clock.MonotonicMs()); }};
    progress.Start(session.Driver().ChannelCount, clock.MonotonicMs(), session.Driver().FastReplies);
    SelfTestResult result;
    try {
        result = RunSelfTest(session, files, watch);
    } catch (...) {
        progress.Finish();
        throw;
    }
    progress.Finish();

    for (const std::string& line : result.results) Print(TerminalTextFromCp1251(line) + "\n");
    Print("Report saved to " + files.rtfPath + (files.textPath.empty() ? "" : " and " + files.textPath) + "\n");
    if (result.unanswered > 0) {
        Complain("No answer from the instrument on " + session.PortName() + " to " + std::to_string(result.unanswered) +
                 (result.unanswered == 1 ? " query" : " queries") + " of the self-test; the report says where\n");
        return kNoAnswer;
    }
    return result.HasFinding() ? kRefused : kDone;
}

}  // namespace qv::cli
