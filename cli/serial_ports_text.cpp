#include "serial_ports_text.h"

#include "connection/text_output.h"

namespace qv::cli {

std::string PortsText(std::vector<PortEntry> ports) {
    if (ports.empty()) return "No serial ports found\n";
    SortPorts(ports);
    std::string out;
    // Products and makers are the devices' own texts.
    for (const PortEntry& port : ports) out += TerminalText(DescribePort(port)) + "\n";
    return out;
}

}  // namespace qv::cli
