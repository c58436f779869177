// The time of a record line read back. The line was written with the short date
// and long time formats of the locale in force then (the time left out at
// midnight); the file may come from another machine, so a few common formats are
// tried after the given locale's.
#pragma once

#include <optional>
#include <string>

#include "platform/formatting.h"

namespace qv {

// Reads text that the date or time pattern (the patterns of FormatDateTimePattern)
// wrote, the whole text and nothing else. Numbers may have fewer digits than the
// pattern pads them to. None when the text does not fit or names no real date.
std::optional<TDateTime> ParseDateTimePattern(const std::string& pattern, const std::string& text);

std::optional<TDateTime> ParseRecordTime(const std::string& text, const Locale& locale);

}  // namespace qv
