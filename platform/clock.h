// Time behind one seam: the real clock for the program, a virtual one for tests.
#pragma once

#include "datetime.h"

namespace qv {

class Clock {
public:
    virtual ~Clock() = default;
    // Waits ms milliseconds without processing window messages.
    virtual void Sleep(int ms) = 0;
    // The current local date and time.
    virtual TDateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
    void Sleep(int ms) override;
    TDateTime Now() const override;
};

}  // namespace qv
