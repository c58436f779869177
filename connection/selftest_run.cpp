/*
 * Runs the self-test sequence on the session's driver and condenses the report it fills into a
 * result: the whole text, the lines that tell an outcome, and the count of unanswered queries. The
 * sequence is handed the report, a callback that writes it to the files, and the session's stop
 * request, while ticks reach the caller through the message host. A stopped run, a lost instrument
 * and the file and conversion errors caught here leave as Failure, so a result is returned only
 * after the final port check has passed.
 */
#include "selftest_run.h"

#include <algorithm>

#include "failure.h"
#include "platform/errors.h"
#include "report_files.h"
#include "selftest/report_document.h"
#include "selftest/rtf_writer.h"
#include "selftest/self_test_sequence.h"

namespace qv {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size test must come first: the subtraction is unsigned and would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> Results(const std::vector<std::string>& lines) {
    std::vector<std::string> results;
    for (const std::string& line : lines) {
        // A channel line counts unless it only reports switching on: "Channel 2 TEC error" is
        // kept, "Channel 2 activated" is dropped.
        const bool channelResult = line.rfind("Channel ", 0) == 0 && !EndsWith(line, " activated");
        const bool unanswered = line.rfind(SelfTestSequence::kUnansweredPrefix, 0) == 0;
        if (channelResult || unanswered || line == "USB mode failed" || line == "Output Disabled By Interlock")
            results.push_back(line);
    }
    return results;
}

bool IsFinding(const std::string& result) {
    return EndsWith(result, " TEC error") || EndsWith(result, " temperature stabilization problem") ||
           EndsWith(result, SelfTestSequence::kUnansweredSuffix) ||
           result.rfind(SelfTestSequence::kUnansweredPrefix, 0) == 0 ||
           result == "USB mode failed" || result == "Output Disabled By Interlock";
}

// The tick is called while the run lasts, and never after.
class TickWhileRunning {
public:
    TickWhileRunning(MessageHost& host, std::function<void()> tick) : host_(host) {
        host_.onProcessMessages = std::move(tick);
    }
    ~TickWhileRunning() { host_.onProcessMessages = nullptr; }
    TickWhileRunning(const TickWhileRunning&) = delete;
    TickWhileRunning& operator=(const TickWhileRunning&) = delete;

private:
    MessageHost& host_;
};

}  // namespace

bool SelfTestResult::HasFinding() const { return std::any_of(results.begin(), results.end(), IsFinding); }

SelfTestResult RunSelfTest(Session& session, const SelfTestFiles& files, const SelfTestWatch& watch) {
    TSLDriver& driver = session.Driver();
    ReportDocument report;
    // Captures by reference, so each call writes the report as it stands at that moment; the
    // report is declared before the sequence and outlives it.
    const auto save = [&] {
        SaveRtfFile(files.rtfPath, report.Lines());
        if (!files.textPath.empty()) SaveTextReport(files.textPath, report.Lines());
    };
    SelfTestSequence sequence(driver, session.Time(), report, save, &session.Stop().Request());
    sequence.OnStage = watch.onStage;
    SelfTestResult result;
    try {
        const TickWhileRunning ticking(session.Messages(), watch.onTick);
        const SelfTestSequence::Outcome outcome = sequence.Run();
        if (outcome == SelfTestSequence::Outcome::Stopped)
            throw Failure(session.Stop().StoppedCode(), "Self-test stopped; the instrument was put back, no report saved");
        if (outcome == SelfTestSequence::Outcome::Lost)
            throw Failure::LinkLost("Self-test ended: instrument disconnected from " + session.PortName() +
                                    "; nothing was sent after that and no report was saved");
    } catch (const EInOutError& e) {
        throw Failure(kFileError, e.what());
    } catch (const EConvertError& e) {
        // Raises its own Failure for a failed port or a silent instrument, so the reply is called
        // unreadable only when the link still holds.
        session.CheckLink();
        throw Failure(kPortError, std::string("Unreadable reply from the instrument: ") + e.what());
    }
    // The sequence goes on whatever the instrument answers; a report made without
    // some answers is saved and says so, but the run did not succeed.
    session.CheckPort();
    result.lines = report.Lines();
    result.results = Results(report.Lines());
    result.unanswered = sequence.Unanswered();
    return result;
}

}  // namespace qv
