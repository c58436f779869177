// The self-test's progress on standard error: on a terminal one line redrawn in
// place, with a bar, the step and the time left; otherwise one plain line per
// step. Where the run is and how long it has to go comes from the sequence's own
// progress, the one the self-test window shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "selftest/self_test_progress.h"

namespace qv::cli {

class ProgressLine {
public:
    // show: called with each new text.
    ProgressLine(bool terminal, std::function<void(const std::string&)> show);

    void Start(int channelCount, std::int64_t nowMs, bool fastReplies = false);
    void StageStarted(SelfTestStage stage, int channel, std::int64_t nowMs);
    // Time passes: a terminal's line is redrawn now and then.
    void Tick(std::int64_t nowMs);
    // The run is over: a terminal's line is ended.
    void Finish();

    // The estimate of what is left: the share not yet done of the whole plan.
    static int SecondsLeft(const SelfTestProgress& progress, std::int64_t nowMs);
    static std::string BarText(int permille, const std::string& step, int secondsLeft);
    static std::string PlainText(const std::string& step, int secondsLeft);

private:
    void Show(std::int64_t nowMs);

    SelfTestProgress progress_;
    bool terminal_;
    bool running_ = false;
    std::optional<std::int64_t> lastDrawnMs_;
    std::function<void(const std::string&)> show_;
};

}  // namespace qv::cli
