/*
 * Converts between calendar dates and TDateTime by way of whole milliseconds, so that sums and
 * differences are made on integers and not on fractions of a day. Encoding counts the days from
 * 1970, shifts them to the 1899 epoch and adds the time of day; decoding takes the same steps
 * backwards. Hours, minutes or seconds past their range carry over into the next unit.
 */
#include "datetime.h"

#include <cmath>
#include <cstdlib>

namespace qv {

namespace {
// Days from 1970-01-01 for a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    // The year is counted from March, so the leap day comes last and one formula fits the month
    // lengths: 1 March gives doy 0, and January and February belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kEpochOffsetDays = 25569;  // 1899-12-30 to 1970-01-01
}  // namespace

std::int64_t DateTimeToMilliseconds(TDateTime t) { return std::llround(t * kMsPerDay); }

TDateTime MillisecondsToDateTime(std::int64_t ms) { return static_cast<double>(ms) / kMsPerDay; }

TDateTime IncMilliSecond(TDateTime t, std::int64_t ms) {
    return MillisecondsToDateTime(DateTimeToMilliseconds(t) + ms);
}

std::int64_t SecondsBetween(TDateTime a, TDateTime b) {
    // Cut off, not rounded: 1999 ms apart, in either order, gives 1.
    return std::llabs(DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b)) / 1000;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
    std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffsetDays;
    std::int64_t total = days * 86400000LL + hour * 3600000LL + minute * 60000LL + second * 1000LL + ms;
    return MillisecondsToDateTime(total);
}

DateTimeParts DecodeDateTime(TDateTime t) {
    std::int64_t total = DateTimeToMilliseconds(t);
    // Rounds down before the epoch too, so that inDay is never negative: a total of -1 ms gives
    // day -1 and 86399999 ms, which is 23:59:59.999 on 1899-12-29.
    std::int64_t days = total >= 0 ? total / 86400000LL : -((-total + 86399999LL) / 86400000LL);
    std::int64_t inDay = total - days * 86400000LL;
    DateTimeParts p{};
    CivilFromDays(days - kEpochOffsetDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(inDay / 3600000);
    p.minute = static_cast<int>(inDay / 60000 % 60);
    p.second = static_cast<int>(inDay / 1000 % 60);
    p.millisecond = static_cast<int>(inDay % 1000);
    // 1899-12-30 was a Saturday.
    p.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7);
    return p;
}

}  // namespace qv
