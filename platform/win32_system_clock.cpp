#include <windows.h>

#include "clock.h"

namespace qv {

void SystemClock::Sleep(int ms) {
    if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
}

TDateTime SystemClock::Now() const {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return EncodeDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

}  // namespace qv
