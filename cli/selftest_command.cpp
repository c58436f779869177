// selftest: the window's self-test sequence and report, with progress on the
// terminal and the confirmation asked at the prompt.
#include <unistd.h>

#include <cstdio>

#include "commands.h"
#include "exit_codes.h"
#include "platform/errors.h"
#include "progress_line.h"
#include "report_files.h"
#include "selftest/report_document.h"
#include "selftest/rtf_writer.h"
#include "selftest/self_test_sequence.h"
#include "stop_signal.h"
#include "text_output.h"

namespace qv::cli {

namespace {

constexpr char kConfirmation[] =
    "To continue self test disconnect optical cable from the device and put the lid on the FC/APC adapter.";

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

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

// The report lines that tell how each SLD fared, and the lines that end a run early.
std::vector<std::string> Results(const std::vector<std::string>& lines) {
    std::vector<std::string> results;
    for (const std::string& line : lines) {
        const bool channelResult = line.rfind("Channel ", 0) == 0 && !EndsWith(line, " activated");
        if (channelResult || line == "USB mode failed" || line == "Output Disabled By Interlock")
            results.push_back(line);
    }
    return results;
}

// A result that says the instrument failed a check or refused.
bool IsFinding(const std::string& result) {
    return EndsWith(result, " TEC error") || EndsWith(result, " temperature stabilization problem") ||
           result == "USB mode failed" || result == "Output Disabled By Interlock";
}

}  // namespace

int RunSelfTest(CommandContext& c) {
    Session& session = c.session;
    TSLDriver& driver = session.Driver();
    // The sequence hands the instrument back to local control itself when it
    // began there, so it must know the mode the instrument is in.
    session.ReadMode();
    if (!c.options.yes && !Confirm(session)) {
        Complain("Self-test cancelled; nothing was changed\n");
        return kRefused;
    }

    const std::string rtfPath = RtfReportPath(c.options.reportPath);
    ReportDocument report;
    Clock& clock = session.Time();
    ProgressLine progress(::isatty(STDERR_FILENO) == 1, Complain);
    session.Messages().onProcessMessages = [&] { progress.Tick(clock.MonotonicMs()); };
    const auto save = [&] {
        SaveRtfFile(rtfPath, report.Lines());
        if (!c.options.textPath.empty()) SaveTextReport(c.options.textPath, report.Lines());
    };
    SelfTestSequence sequence(driver, clock, report, save, &SignalStopRequest());
    sequence.OnStage = [&](SelfTestStage stage, int channel) { progress.StageStarted(stage, channel, clock.MonotonicMs()); };
    progress.Start(driver.ChannelCount, clock.MonotonicMs());
    try {
        const SelfTestSequence::Outcome outcome = sequence.Run();
        if (outcome == SelfTestSequence::Outcome::Stopped) {
            progress.Finish();
            throw Failure(StoppedBySignal(StopSignal()), "Self-test stopped; the instrument was put back, no report saved");
        }
        if (outcome == SelfTestSequence::Outcome::Lost) {
            progress.Finish();
            throw Failure(kPortError, "Self-test ended: instrument disconnected from " + session.PortName() +
                                          "; nothing was sent after that and no report was saved");
        }
    } catch (const EInOutError& e) {
        progress.Finish();
        throw Failure(kFileError, e.what());
    } catch (const EConvertError& e) {
        progress.Finish();
        session.CheckLink();
        throw Failure(kPortError, std::string("Unreadable reply from the instrument: ") + e.what());
    }
    progress.Finish();
    session.Messages().onProcessMessages = nullptr;

    // The sequence goes on whatever the instrument answers; a report made without
    // answers is saved, but the run did not succeed.
    session.CheckLink();
    const std::vector<std::string> results = Results(report.Lines());
    for (const std::string& result : results) Print(TerminalTextFromCp1251(result) + "\n");
    Print("Report saved to " + rtfPath + (c.options.textPath.empty() ? "" : " and " + c.options.textPath) + "\n");
    for (const std::string& result : results)
        if (IsFinding(result)) return kRefused;
    return kDone;
}

}  // namespace qv::cli
