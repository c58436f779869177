// A blocking step holds the serial link for its duration: the poll cycle's Timer1
// stops, and presses that would start exchanges of their own wait for the step to
// end. Timer1 runs again when the last step holding the link lets go, on every
// way out, also when an error ends a step early; a step inside another never
// starts it under the outer one.
#pragma once

#include "MainUnit.h"

namespace qv {

class TimerPause {
public:
    // step names what holds the link, as the window shows it to a press that waits.
    TimerPause(TMainForm& form, const char* step) : form_(form) { form_.HoldLink(step); }
    ~TimerPause() { form_.ReleaseLink(); }
    TimerPause(const TimerPause&) = delete;
    TimerPause& operator=(const TimerPause&) = delete;

private:
    TMainForm& form_;
};

}  // namespace qv
