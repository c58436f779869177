// Texts for the terminal and for scripts: the instrument's byte strings (code
// page 1251) as UTF-8, escaped for a terminal, JSON strings, and the local time
// with its offset from UTC as ISO 8601.
#pragma once

#include <string>

#include "platform/clock.h"

namespace qv {

std::string Utf8FromCp1251(const std::string& bytes);

// One byte as "\x1B".
std::string HexEscape(unsigned char byte);

// Text from the instrument (UTF-8) as the command line prints it for people:
// control characters, which a terminal would act on (escape sequences, carriage
// returns, a bell), are shown as \xNN, as `send` shows them in a raw reply.
std::string TerminalText(const std::string& utf8);
// The same for the instrument's byte strings (code page 1251).
inline std::string TerminalTextFromCp1251(const std::string& bytes) { return TerminalText(Utf8FromCp1251(bytes)); }

// A JSON string literal with its quotes. The text is UTF-8.
std::string JsonString(const std::string& utf8);

// "2026-12-15T10:01:00+01:00": the local date and time to the second with its
// offset from UTC (ISO 8601), for lines that scripts read: a time of the hour a
// daylight-saving change repeats is told apart by its offset.
std::string IsoDateTime(TDateTime local, int utcOffsetMinutes);
inline std::string IsoDateTime(const ClockReading& reading) {
    return IsoDateTime(reading.wall, reading.utcOffsetMinutes);
}

}  // namespace qv
