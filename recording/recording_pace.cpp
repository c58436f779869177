/*
 * Keeps the start times of the latest steps and derives from them the mean interval and the text
 * that reports a late pace.
 */
#include "recording/recording_pace.h"

namespace qv {

namespace {
// Steps up to a tenth later than asked are not worth a word.
constexpr long long kToleranceTenths = 11;
}

void RecordingPace::StepStarted(std::int64_t monotonicMs) {
    starts_.push_back(monotonicMs);
    // Six starts enclose five gaps, so one more start is kept than steps measured.
    if (starts_.size() > kStepsMeasured + 1) starts_.pop_front();
}

double RecordingPace::AchievedSeconds() const {
    if (starts_.size() < 2) return 0;
    const auto ms = starts_.back() - starts_.front();
    return static_cast<double>(ms) / 1000.0 / static_cast<double>(starts_.size() - 1);
}

std::string RecordingPace::Text(int intervalMs, const Locale& locale) const {
    if (starts_.size() < 2) return std::string();
    const long long spanMs = starts_.back() - starts_.front();
    const auto gaps = static_cast<long long>(starts_.size() - 1);
    // Whole numbers keep the limit exact: at 1000 ms and 5 gaps, 5500 ms is still silent.
    if (spanMs * 10 <= static_cast<long long>(intervalMs) * kToleranceTenths * gaps) return std::string();
    return "every " + FormatFixed1(AchievedSeconds(), locale) + " s";
}

}  // namespace qv
