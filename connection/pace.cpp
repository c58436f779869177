/*
 * Keeps a steady rhythm by moving a due time forward, not by sleeping a fixed span.
 */
#include "pace.h"

#include <algorithm>

namespace qv {

Pace::Pace(double intervalSeconds, StopSource& stop)
    : stop_(stop),
      interval_(SecondsSpan(intervalSeconds)),
      start_(Steady::now()),
      next_(start_ + interval_) {}

bool Pace::WaitForNext() {
    const auto now = Steady::now();
    // With a 1 s interval and a reading due at 1.0 but asked for at 1.3, the wait is 0 and the
    // next is due at 2.3.
    if (next_ < now) next_ = now;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_ - now).count();
    const bool stopped = stop_.WaitOrStop(wait);
    next_ += interval_;
    return stopped;
}

double Pace::NextDueSeconds() const {
    return std::chrono::duration<double>(std::max(next_, Steady::now()) - start_).count();
}

double Pace::ElapsedSeconds() const { return std::chrono::duration<double>(Steady::now() - start_).count(); }

}  // namespace qv
