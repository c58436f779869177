// A self-test run on a connected instrument: the window's sequence and report,
// saved as RTF (as the window saves it) and, when asked, as plain text. The
// caller reads the mode first (Session::ReadMode): the sequence hands the
// instrument back to local control itself when it began there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "selftest/self_test_progress.h"
#include "session.h"

namespace qv {

struct SelfTestFiles {
    std::string rtfPath;   // as written: RtfReportPath of the name given
    std::string textPath;  // empty: no text report
};

// What the caller sees of the run while it goes on.
struct SelfTestWatch {
    std::function<void(SelfTestStage stage, int channel)> onStage;
    // Time passes: called between exchanges.
    std::function<void()> onTick;
};

struct SelfTestResult {
    std::vector<std::string> lines;    // the whole report (code page 1251)
    std::vector<std::string> results;  // the lines that tell how each SLD fared, and those that end a run early
    int unanswered = 0;                // queries no reply answered: the report says so
    // A result says the instrument failed a check or refused.
    bool HasFinding() const;
};

// Raises Failure when the run was stopped (the instrument was put back, no
// report saved), when the instrument was lost (link lost: nothing was sent
// after that), and when a report cannot be written (5). A run in which the
// instrument left queries unanswered saves its report, which says so, and
// tells it in `unanswered`.
SelfTestResult RunSelfTest(Session& session, const SelfTestFiles& files, const SelfTestWatch& watch);

}  // namespace qv
