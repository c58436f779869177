/*
 * Walks the Windows picture one run of equal characters at a time and copies quoted text whole, so
 * letters inside quotes are not taken for markers.
 */
#include "windows_date_patterns.h"

namespace qv {

std::string DateTimePatternFromWindows(const std::string& pattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            const auto end = pattern.find('\'', i + 1);
            // A quote without a partner takes the rest of the pattern with it.
            const std::size_t next = end == std::string::npos ? pattern.size() : end + 1;
            out.append(pattern, i, next - i);
            i = next;
            continue;
        }
        std::size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c) ++n;
        // A run of any length gives one marker: "h:mm tt" becomes "h:mm AP".
        if (c == 't') {
            out += "AP";
        } else if (c != 'g') {
            out.append(n, c);
        }
        i += n;
    }
    // An era left out may leave a blank at either end.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace qv
