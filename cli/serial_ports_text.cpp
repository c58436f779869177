#include "serial_ports_text.h"

#include <algorithm>
#include <cctype>

#include "text_output.h"

namespace qv::cli {

// Runs of digits compare as numbers, so COM2 comes before COM10 and ttyUSB9
// before ttyUSB10.
bool PortNameLess(const std::string& a, const std::string& b) {
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            const std::size_t si = i, sj = j;
            while (i < a.size() && digit(a[i])) ++i;
            while (j < b.size() && digit(b[j])) ++j;
            std::string na = a.substr(si, i - si), nb = b.substr(sj, j - sj);
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;  // equal as numbers ("COM01" and "COM1"): any fixed order
}

std::string PortsText(std::vector<PortEntry> ports) {
    if (ports.empty()) return "No serial ports found\n";
    std::sort(ports.begin(), ports.end(), [](const PortEntry& a, const PortEntry& b) { return PortNameLess(a.name, b.name); });
    std::string out;
    // Products and makers are the devices' own texts.
    for (const PortEntry& port : ports) out += TerminalText(DescribePort(port)) + "\n";
    return out;
}

}  // namespace qv::cli
