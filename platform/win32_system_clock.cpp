/*
 * Clock readings and zone offsets built on Win32 SYSTEMTIME records, which are converted to and
 * from TDateTime here. The offset is not read from the system but worked out as the difference
 * between a local time and its UTC counterpart, both in Read and in UtcOffsetMinutesAt.
 */
#include <windows.h>

#include "clock.h"

#include <chrono>
#include <cmath>

namespace qv {

void SystemClock::Sleep(int ms) {
    // Without the check, -1 would become 0xFFFFFFFF, which the system takes as an endless wait.
    if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
}

namespace {

TDateTime FromSystemTime(const SYSTEMTIME& t) {
    return EncodeDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

SYSTEMTIME ToSystemTime(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    SYSTEMTIME s{};
    s.wYear = static_cast<WORD>(p.year);
    s.wMonth = static_cast<WORD>(p.month);
    s.wDay = static_cast<WORD>(p.day);
    s.wHour = static_cast<WORD>(p.hour);
    s.wMinute = static_cast<WORD>(p.minute);
    s.wSecond = static_cast<WORD>(p.second);
    s.wMilliseconds = static_cast<WORD>(p.millisecond);
    return s;
}

// Whole minutes from the UTC time to the local one.
int MinutesBetween(TDateTime utc, TDateTime local) {
    // Positive east of UTC: 12:00 UTC against 14:00 local is 7200000 ms, giving 120. Rounding
    // keeps a small fraction from costing a whole minute.
    return static_cast<int>(std::lround((DateTimeToMilliseconds(local) - DateTimeToMilliseconds(utc)) / 60000.0));
}

}  // namespace

int UtcOffsetMinutesAt(TDateTime local) {
    const SYSTEMTIME localTime = ToSystemTime(local);
    SYSTEMTIME utc{};
    if (!::TzSpecificLocalTimeToSystemTime(nullptr, &localTime, &utc)) return 0;
    return MinutesBetween(FromSystemTime(utc), local);
}

TDateTime SystemClock::Now() const {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return FromSystemTime(t);
}

ClockReading SystemClock::Read() const {
    // One reading of the system's time, turned into local time by the zone's
    // rules for that moment.
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    SYSTEMTIME local{};
    // If the conversion fails, UTC stands in for local time, and the offset then comes out as 0,
    // so the two still agree.
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    return {FromSystemTime(local), MonotonicMs(), MinutesBetween(FromSystemTime(utc), FromSystemTime(local))};
}

std::int64_t SystemClock::MonotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace qv
