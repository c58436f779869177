/*
 * Turns the lines of a running self-test report into a progress bar or plain stage lines. The
 * constructor lays out a fixed list of stages with estimated seconds; LineChanged recognises a
 * line's wording, computes the index of its stage and enters it, which shows it at once. Tick
 * redraws the bar between stages from the time spent in the current one, and Finish closes it. The
 * index arithmetic in LineChanged depends on the order in which the constructor adds the stages.
 */
#include "selftest_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::cli {

namespace {

// Estimates in seconds, from the waits of the commands each stage sends: 200 ms
// for a parameter or mode command, 50 ms for the others, 500 ms after an output
// goes on, and at least 5 s of steadily stable temperature per SLD (a real
// instrument takes a few seconds more to settle).
constexpr double kStartSeconds = 0.8;
constexpr double kParametersSeconds = 8 * 0.2;
constexpr double kTemperatureSeconds = 8.0;
constexpr double kOutputSeconds = 0.5 + 8 * 0.2 + 4 * 0.05;
constexpr double kAllSeconds = 0.5 + 4 * 0.05;
constexpr double kRestoreSeconds = 0.5;

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The cell a block row last received: its text between the last two tabs.
std::string LastCell(const std::string& line) {
    // A line that doesn't end in a tab is taken whole. Otherwise the closing tab is dropped first,
    // so "A\tB\t" gives "B".
    if (line.empty() || line.back() != '\t') return line;
    const std::string cells = line.substr(0, line.size() - 1);
    const auto tab = cells.rfind('\t');
    return tab == std::string::npos ? cells : cells.substr(tab + 1);
}

// The SLD number right after a prefix ("Channel 2 activated" after "Channel "), or 0.
int NumberAfter(const std::string& text, const std::string& prefix) {
    // The length check keeps the digit's index inside the text when nothing follows the prefix.
    if (!StartsWith(text, prefix) || text.size() <= prefix.size()) return 0;
    const char digit = text[prefix.size()];
    return digit >= '1' && digit <= '4' ? digit - '0' : 0;
}

// Minutes and two-digit seconds: 75 gives "1:15".
std::string Clock(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

SelfTestProgress::SelfTestProgress(int sldCount, bool terminal, std::function<void(const std::string&)> show)
    : terminal_(terminal), show_(std::move(show)) {
    // At most four, matching the digits 1 to 4 that NumberAfter accepts.
    const int n = std::clamp(sldCount, 0, 4);
    // With n SLDs the indexes are 0 for identification, 1 to n parameters, n+1 to 2n measured
    // values, 2n+1 to 3n temperatures, 3n+1 to 4n outputs, 4n+1 all SLDs and 4n+2 the restore.
    // LineChanged computes these same positions, so a stage added or moved here must be changed
    // there too.
    stages_.push_back({"identification", kStartSeconds});
    for (int i = 1; i <= n; ++i) stages_.push_back({"SLD " + std::to_string(i) + " service parameters", kParametersSeconds});
    for (int i = 1; i <= n; ++i) stages_.push_back({"SLD " + std::to_string(i) + " measured values", kParametersSeconds});
    for (int i = 1; i <= n; ++i) stages_.push_back({"SLD " + std::to_string(i) + " temperature", kTemperatureSeconds});
    for (int i = 1; i <= n; ++i) stages_.push_back({"SLD " + std::to_string(i) + " output", kOutputSeconds});
    stages_.push_back({"all SLDs", kAllSeconds});
    stages_.push_back({"putting the instrument back", kRestoreSeconds});
    stageStart_ = lastDrawn_ = Steady::now();
}

void SelfTestProgress::Start(Steady::time_point now) { Enter(0, now); }

void SelfTestProgress::LineChanged(const std::string& line, Steady::time_point now) {
    const std::string text = LastCell(line);
    // The list holds 4n + 3 stages, so 19 stages give back n = 4.
    const std::size_t n = static_cast<std::size_t>((stages_.size() - 3) / 4);  // SLD count
    std::size_t stage = current_;
    // The number i stays in scope through the whole else-if chain, so the "real data:" branch
    // reuses it. With n = 2, "Module 2 real data:" gives stage 4.
    if (int i = NumberAfter(text, "Module "); i > 0 && text.find(" parameters:") != std::string::npos)
        stage = static_cast<std::size_t>(i);
    else if (i > 0 && text.find(" real data:") != std::string::npos)
        stage = n + static_cast<std::size_t>(i);
    else if (int k = NumberAfter(text, "Channel "); k > 0 && text.find(" activated") != std::string::npos)
        stage = 2 * n + static_cast<std::size_t>(k);
    else if (int j = NumberAfter(text, "SLD"); j > 0)
        stage = 3 * n + static_cast<std::size_t>(j);
    else if (text == "Output Disabled By Interlock" || text == "All SLDs activated")
        stage = 4 * n + 1;
    else if (StartsWith(text, "Temperature ") || text == "USB mode failed")
        stage = 4 * n + 2;
    // Progress only moves forward: a rewritten line of an earlier or the current stage neither
    // sets the bar back nor restarts the stage's clock.
    if (stage > current_ && stage < stages_.size()) Enter(stage, now);
}

// Resetting the redraw time as well keeps Tick from drawing again right after this.
void SelfTestProgress::Enter(std::size_t stage, Steady::time_point now) {
    current_ = stage;
    stageStart_ = now;
    lastDrawn_ = now;
    const View view = Current(now);
    show_(terminal_ ? BarText(view) : PlainText(view));
}

void SelfTestProgress::Tick(Steady::time_point now) {
    // Plain output gets one line per stage and no redraws, so a log isn't flooded.
    if (!terminal_ || finished_ || now - lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = now;
    show_(BarText(Current(now)));
}

void SelfTestProgress::Finish() {
    // A second call does nothing, so the final line is shown once.
    if (finished_) return;
    finished_ = true;
    // A fraction of 1 drops the time left from the text, and the newline moves the cursor off the
    // bar.
    if (terminal_) show_(BarText({"done", 1, 0}) + "\n");
}

// Time in the current stage counts only up to its estimate, so an overrun holds both values still.
// With one SLD the total is 15.5 s; 4 s into the temperature stage 8.0 s are done and 7.5 s are
// left, giving 0.52 and 8 seconds. From 8 s on it stays at 12.0 s done and 3.5 s left, shown as 4.
SelfTestProgress::View SelfTestProgress::Current(Steady::time_point now) const {
    double total = 0, done = 0, left = 0;
    const double inStage = std::chrono::duration<double>(now - stageStart_).count();
    for (std::size_t i = 0; i < stages_.size(); ++i) {
        const double s = stages_[i].seconds;
        total += s;
        if (i < current_) done += s;
        else if (i == current_) {
            done += std::min(inStage, s);
            left += std::max(s - inStage, 0.0);
        } else left += s;
    }
    return {stages_[current_].name, total > 0 ? done / total : 0, static_cast<int>(std::ceil(left))};
}

std::string SelfTestProgress::BarText(const View& view) {
    // The fraction must lie within 0 to 1, or one of the two string lengths below would turn
    // negative and convert to a huge size. Current keeps to this, since done never exceeds total.
    const int filled = static_cast<int>(std::lround(view.fraction * kBarWidth));
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(std::lround(view.fraction * 100)));
    // The carriage return redraws over the same line, and the closing escape sequence erases what
    // a longer previous text left behind.
    return "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " + percent + "  " + view.stage +
           (view.fraction < 1 ? "  about " + Clock(view.secondsLeft) + " left" : std::string()) + "\033[K";
}

std::string SelfTestProgress::PlainText(const View& view) {
    return "Self-test: " + view.stage + " (about " + Clock(view.secondsLeft) + " left)\n";
}

}  // namespace qv::cli
