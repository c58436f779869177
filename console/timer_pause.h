// A step that borrows the link from the poll cycle stops Timer1 for its duration and
// starts it again on every way out, also when an error ends it early.
#pragma once

#include <QTimer>

namespace qv {

class TimerPause {
public:
    explicit TimerPause(QTimer& timer) : timer_(timer) { timer_.stop(); }
    ~TimerPause() { timer_.start(); }
    TimerPause(const TimerPause&) = delete;
    TimerPause& operator=(const TimerPause&) = delete;

private:
    QTimer& timer_;
};

}  // namespace qv
