/*
 * Turns the self-test's progress into text and hands it to the show callback. Stage changes and
 * clock ticks both lead to Show, which picks a redrawn bar for a terminal or a plain line
 * otherwise. Start must come first, as ticks and Finish do nothing unless a run is on.
 */
#include "progress_line.h"

#include <cstdio>

namespace qv::cli {

namespace {

constexpr int kBarWidth = 30;
constexpr int kRedrawEveryMs = 200;

std::string MinutesAndSeconds(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(bool terminal, std::function<void(const std::string&)> show)
    : terminal_(terminal), show_(std::move(show)) {}

void ProgressLine::Start(int channelCount, std::int64_t nowMs, bool fastReplies) {
    progress_.Start(channelCount, nowMs, fastReplies);
    running_ = true;
}

void ProgressLine::StageStarted(SelfTestStage stage, int channel, std::int64_t nowMs) {
    const std::string before = progress_.Text();
    progress_.StageStarted(stage, channel, nowMs);
    // Without a terminal a line cannot be redrawn, so a stage that leaves the step's text
    // unchanged prints nothing.
    if (terminal_ || progress_.Text() != before) Show(nowMs);
}

void ProgressLine::Tick(std::int64_t nowMs) {
    if (!terminal_ || !running_ || (lastDrawnMs_ && nowMs - *lastDrawnMs_ < kRedrawEveryMs)) return;
    Show(nowMs);
}

void ProgressLine::Finish() {
    if (!running_) return;
    // Cleared first, so a second Finish adds no second "done" line.
    running_ = false;
    if (terminal_) show_(BarText(1000, "done", 0) + "\n");
}

void ProgressLine::Show(std::int64_t nowMs) {
    lastDrawnMs_ = nowMs;
    const std::string step = progress_.Text();
    if (step.empty()) return;
    const int left = SecondsLeft(progress_, nowMs);
    show_(terminal_ ? BarText(progress_.Permille(nowMs), step, left) : PlainText(step, left));
}

int ProgressLine::SecondsLeft(const SelfTestProgress& progress, std::int64_t nowMs) {
    long long totalMs = 0;
    for (const SelfTestProgress::Step& step : progress.Plan()) totalMs += step.estimateMs;
    const long long leftMs = totalMs * (1000 - progress.Permille(nowMs)) / 1000;
    // Rounds up: 30001 ms shows as 31 s, and 0 appears only when nothing is left.
    return static_cast<int>((leftMs + 999) / 1000);
}

std::string ProgressLine::BarText(int permille, const std::string& step, int secondsLeft) {
    // Rounds to the nearest cell: 50 permille of 30 cells is 1.5, drawn as 2.
    const int filled = (permille * kBarWidth + 500) / 1000;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d%%", (permille + 5) / 10);
    // The carriage return goes back over the old line, and the closing escape sequence erases what
    // a longer one left behind.
    return "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " + percent + "  " + step +
           (permille < 1000 ? "  about " + MinutesAndSeconds(secondsLeft) + " left" : std::string()) + "\033[K";
}

// "Self-test step 7 of 15: Temperature of SLD 1 (about 0:31 left)".
std::string ProgressLine::PlainText(const std::string& step, int secondsLeft) {
    std::string text = step;
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return "Self-test " + text + " (about " + MinutesAndSeconds(secondsLeft) + " left)\n";
}

}  // namespace qv::cli
