// Lets a window program's event loop run in a test until something has happened.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <unistd.h>

#include <chrono>
#include <functional>

namespace qv::test {

// Runs the event loop until the condition holds or the bound has passed; false
// when the bound passed first.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(2000);
    }
    return true;
}

}  // namespace qv::test
