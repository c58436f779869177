#include "serial_ports_text.h"

namespace qv::cli {

std::string PortsText(std::vector<PortEntry> ports) {
    if (ports.empty()) return "No serial ports found\n";
    SortPorts(ports);
    std::string out;
    for (const PortEntry& port : ports) out += DescribePort(port) + "\n";
    return out;
}

}  // namespace qv::cli
