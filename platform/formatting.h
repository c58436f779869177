// Number and date texts with the system's locale, the way the runtime formats them.
#pragma once

#include <string>

#include "datetime.h"

namespace qv {

struct Locale {
    char decimalSeparator = '.';
    // Date and time patterns: d dd M MM yy yyyy h hh H HH m mm s ss z zzz AP ap,
    // text in single quotes copied as it is.
    std::string shortDateFormat = "dd.MM.yyyy";
    std::string longTimeFormat = "HH:mm:ss";
};

// Picture formats: "0" a digit always written, "#" a digit written when significant,
// "." the decimal separator; every other character copied.
std::string FormatFloat(const std::string& picture, long double value, const Locale& locale);
// printf "%.1f" with the locale's decimal separator.
std::string FormatFixed1(double value, const Locale& locale);
// printf "%d".
std::string FormatInt(long long value);
// Short date, a blank and long time; the time is left out at exactly midnight.
std::string DateTimeToStr(TDateTime t, const Locale& locale);
// A date or time pattern applied to t.
std::string FormatDateTimePattern(const std::string& pattern, TDateTime t);
// ISO 8601 with the offset from UTC: "2026-12-16T04:19:51+01:00", or with the
// milliseconds "2026-12-16T04:19:51.250+01:00"; UTC itself is "+00:00".
std::string FormatIsoDateTime(TDateTime local, int utcOffsetMinutes, bool withMilliseconds);

// Reads a decimal integer the way the runtime's StrToInt does ("$" or "0x" for hex,
// surrounding blanks not allowed). False when the text is no number.
bool TryStrToInt(const std::string& text, long long& out);
// Reads a floating-point number with the locale's decimal separator.
bool TryStrToFloat(const std::string& text, const Locale& locale, long double& out);

}  // namespace qv
