/*
 * Measures every step but words its notice only once, when the pace measure first returns a text.
 */
#include "pace_notice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <utility>

#include "platform/formatting.h"

namespace qv {

PaceNotice::PaceNotice(double intervalSeconds, bool fastReplies, std::string remedy)
    : intervalSeconds_(intervalSeconds), fastReplies_(fastReplies), remedy_(std::move(remedy)) {}

std::string PaceNotice::StepStarted(std::int64_t monotonicMs) {
    pace_.StepStarted(monotonicMs);
    if (told_) return std::string();
    // 0.25 s gives 250 ms. The cap comes before the cast because a double too large for an int has
    // no defined conversion.
    const double intervalMs = std::min(std::round(intervalSeconds_ * 1000), static_cast<double>(INT_MAX));
    const std::string achieved = pace_.Text(static_cast<int>(intervalMs), Locale{});
    if (achieved.empty()) return std::string();
    // Forget does not clear this, so a notice given before an interruption is not repeated after
    // it.
    told_ = true;
    std::ostringstream text;
    text << "a line " << achieved << ": the instrument's " << (fastReplies_ ? "answers" : "waits")
         << " take longer than the " << intervalSeconds_ << " s interval";
    if (!fastReplies_ && !remedy_.empty()) text << "; " << remedy_;
    text << "\n";
    return text.str();
}

}  // namespace qv
