// Reads back the ISO 8601 times the programs write for scripts
// ("2026-12-16T04:19:51+01:00", also with ".250" milliseconds), so a test can
// check both the offset and the moment it stands for.
#pragma once

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace qv::test {

struct IsoTime {
    std::time_t utcSeconds = 0;  // the moment, as seconds since 1970 UTC
    int utcOffsetMinutes = 0;
};

inline std::optional<IsoTime> ParseIsoTime(const std::string& text) {
    int year, month, day, hour, minute, second, offsetHours, offsetMinutes, used = 0;
    char sign = 0;
    std::string rest = text;
    // The milliseconds, when there are any, do not change the second.
    if (const auto dot = text.find('.'); dot != std::string::npos && dot == 19) rest = text.substr(0, 19) + text.substr(23);
    if (std::sscanf(rest.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &sign, &offsetHours, &offsetMinutes, &used) != 9 ||
        static_cast<std::size_t>(used) != rest.size() || (sign != '+' && sign != '-'))
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    const int offset = (sign == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
    return IsoTime{::timegm(&local) - offset * 60, offset};
}

}  // namespace qv::test
