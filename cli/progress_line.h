// The self-test's progress on standard error: on a terminal one line redrawn in
// place, with a bar, the step and the time left; otherwise one plain line per
// step. Where the run is and how long it has to go comes from the sequence's own
// progress, the one the self-test window shows.
#pragma once

#include <functional>
#include <string>

#include "selftest/self_test_progress.h"

namespace qv::cli {

class ProgressLine {
public:
    // show: called with each new text.
    ProgressLine(bool terminal, std::function<void(const std::string&)> show);

    void Start(int channelCount, TDateTime now);
    void StageStarted(SelfTestStage stage, int channel, TDateTime now);
    // Time passes: a terminal's line is redrawn now and then.
    void Tick(TDateTime now);
    // The run is over: a terminal's line is ended.
    void Finish();

    // The estimate of what is left: the share not yet done of the whole plan.
    static int SecondsLeft(const SelfTestProgress& progress, TDateTime now);
    static std::string BarText(int permille, const std::string& step, int secondsLeft);
    static std::string PlainText(const std::string& step, int secondsLeft);

private:
    void Show(TDateTime now);

    SelfTestProgress progress_;
    bool terminal_;
    bool running_ = false;
    TDateTime lastDrawn_ = 0;
    std::function<void(const std::string&)> show_;
};

}  // namespace qv::cli
