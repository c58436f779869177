// Where the self-test is and about how long it has to go, followed through the
// lines the sequence writes into its report. Each stage has an estimate from the
// sequence's own waits on a prompt instrument; a stage that runs longer (a
// temperature that takes its time to settle) holds the estimate of the rest.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qv::cli {

class SelfTestProgress {
public:
    using Steady = std::chrono::steady_clock;

    struct View {
        std::string stage;
        double fraction = 0;  // 0 to 1
        int secondsLeft = 0;
    };

    // show: called with a new text to show. terminal: one line redrawn in place with
    // a bar; otherwise one plain line per stage.
    SelfTestProgress(int sldCount, bool terminal, std::function<void(const std::string&)> show);

    // The run begins: shows the first stage.
    void Start(Steady::time_point now = Steady::now());
    // The report's text of a line that was added or rewritten.
    void LineChanged(const std::string& line, Steady::time_point now = Steady::now());
    // Time passes: redraws the bar now and then.
    void Tick(Steady::time_point now = Steady::now());
    // The run is over.
    void Finish();

    View Current(Steady::time_point now) const;

    // The text a terminal line or a plain line shows.
    static std::string BarText(const View& view);
    static std::string PlainText(const View& view);

private:
    struct Stage {
        std::string name;
        double seconds;  // estimate
    };
    void Enter(std::size_t stage, Steady::time_point now);

    std::vector<Stage> stages_;
    std::size_t current_ = 0;
    Steady::time_point stageStart_;
    Steady::time_point lastDrawn_;
    bool terminal_;
    bool finished_ = false;
    std::function<void(const std::string&)> show_;
};

}  // namespace qv::cli
