#include "com_port_names.h"

#include <cstdint>

namespace qv {

namespace {
bool EqualsIgnoringCase(char a, char upper) { return a == upper || a == upper - 'A' + 'a'; }
}  // namespace

bool IsComPortName(std::string_view device) {
    if (device.size() < 4) return false;
    if (!EqualsIgnoringCase(device[0], 'C') || !EqualsIgnoringCase(device[1], 'O') ||
        !EqualsIgnoringCase(device[2], 'M'))
        return false;
    // Every character after "COM" is a digit of the number, however many leading
    // zeros come first; a number beyond what a 32-bit integer holds is none.
    std::int64_t number = 0;
    for (char c : device.substr(3)) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        if (number > INT32_MAX) return false;
    }
    return number > 0;
}

std::vector<std::string> ComPortsInDeviceList(const char* list, std::size_t size) {
    std::vector<std::string> ports;
    std::size_t at = 0;
    while (at < size && list[at] != '\0') {
        std::size_t end = at;
        while (end < size && list[end] != '\0') ++end;
        const std::string_view name(list + at, end - at);
        if (IsComPortName(name)) ports.emplace_back(name);
        at = end + 1;
    }
    return ports;
}

}  // namespace qv
