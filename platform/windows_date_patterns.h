// Windows writes its locale's date and time formats in its own picture letters;
// the program's date and time texts use the letters of Locale (formatting.h).
#pragma once

#include <string>

namespace qv {

// The same picture in Locale's letters: the day-part marker ("t", "tt") becomes
// "AP" and the era ("g", "gg") is left out; quoted text and every other letter
// mean the same in both and are kept.
std::string DateTimePatternFromWindows(const std::string& pattern);

}  // namespace qv
