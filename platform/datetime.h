// Date-time values as days since 1899-12-30 with the time of day as the fraction,
// the representation the instrument program has always used for deadlines.
#pragma once

#include <cstdint>

namespace qv {

using TDateTime = double;

constexpr double kMsPerDay = 86400000.0;

// Milliseconds since the epoch of TDateTime, rounded to the nearest millisecond
// so that sums of whole milliseconds compare exactly.
std::int64_t DateTimeToMilliseconds(TDateTime t);
TDateTime MillisecondsToDateTime(std::int64_t ms);
TDateTime IncMilliSecond(TDateTime t, std::int64_t ms);
// Whole seconds between two times: absolute difference truncated toward zero.
std::int64_t SecondsBetween(TDateTime a, TDateTime b);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms);

struct DateTimeParts {
    int year, month, day, hour, minute, second, millisecond, dayOfWeek;  // dayOfWeek 0 = Sunday
};
DateTimeParts DecodeDateTime(TDateTime t);

}  // namespace qv
