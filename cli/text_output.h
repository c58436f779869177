// Texts for the terminal and for scripts: the instrument's byte strings (code
// page 1251) as UTF-8, JSON strings, and the local time as ISO 8601.
#pragma once

#include <string>

#include "platform/datetime.h"

namespace qv::cli {

std::string Utf8FromCp1251(const std::string& bytes);

// A JSON string literal with its quotes. The text is UTF-8.
std::string JsonString(const std::string& utf8);

// "2026-12-15T10:01:00": the local date and time to the second, always with the
// time, for lines that scripts read.
std::string IsoDateTime(TDateTime t);

}  // namespace qv::cli
