/*
 * Averages the time between recent step starts and words it for display when recording runs slower
 * than asked.
 */
#include "recording_pace.h"

namespace qv {

namespace {
constexpr double kTolerance = 1.1;  // steps this much later than asked are not worth a word
}

void RecordingPace::StepStarted(TDateTime now) {
    starts_.push_back(now);
    // One start more than the intervals measured, since n starts enclose n - 1 intervals.
    if (starts_.size() > kStepsMeasured + 1) starts_.pop_front();
}

double RecordingPace::AchievedSeconds() const {
    if (starts_.size() < 2) return 0;
    const auto ms = DateTimeToMilliseconds(starts_.back()) - DateTimeToMilliseconds(starts_.front());
    return static_cast<double>(ms) / 1000.0 / static_cast<double>(starts_.size() - 1);
}

std::string RecordingPace::Text(int intervalMs, const Locale& locale) const {
    const double achieved = AchievedSeconds();
    // For 1000 ms asked, 1.05 s stays silent and 1.5 s is reported.
    if (achieved <= 0 || achieved * 1000.0 <= intervalMs * kTolerance) return std::string();
    return "every " + FormatFixed1(achieved, locale) + " s";
}

}  // namespace qv
