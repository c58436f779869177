/*
 * Wall-clock time comes from one system clock reading, broken down into local fields and minutes
 * from UTC; Now keeps the local time, and Read adds a steady-clock count that changes to the
 * system time do not move. UtcOffsetMinutesAt instead asks the zone's rules about a given local
 * time.
 */
#include "clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace qv {

void SystemClock::Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

// The system's time now, as local time and its offset from UTC.
struct LocalNow {
    TDateTime local;
    int utcOffsetMinutes;
};

LocalNow ReadLocalNow() {
    using namespace std::chrono;
    // Seconds and milliseconds come from this one count, so they always belong together: 1500
    // gives second 1 and 500 ms.
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return {EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec, static_cast<int>(ms % 1000)),
            static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace

int UtcOffsetMinutesAt(TDateTime local) {
    const DateTimeParts p = DecodeDateTime(local);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_isdst = -1;  // the zone's rules decide
    // Called for what it writes back: tm_gmtoff for that local time, so 7200 seconds returns 120.
    // A failed conversion returns 0, the same as UTC.
    if (std::mktime(&tm) == static_cast<std::time_t>(-1)) return 0;
    return static_cast<int>(tm.tm_gmtoff / 60);
}

TDateTime SystemClock::Now() const { return ReadLocalNow().local; }

ClockReading SystemClock::Read() const {
    const LocalNow now = ReadLocalNow();
    return {now.local, MonotonicMs(), now.utcOffsetMinutes};
}

std::int64_t SystemClock::MonotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace qv
