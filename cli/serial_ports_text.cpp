#include "serial_ports_text.h"

#include <algorithm>

namespace qv::cli {

std::string PortsText(std::vector<PortEntry> ports) {
    if (ports.empty()) return "No serial ports found\n";
    std::sort(ports.begin(), ports.end(), [](const PortEntry& a, const PortEntry& b) { return a.name < b.name; });
    std::string out;
    for (const PortEntry& port : ports) out += DescribePort(port) + "\n";
    return out;
}

}  // namespace qv::cli
