// The serial ports Windows knows, by their device names (COM1, COM7, ...).
#pragma once

#include <string>
#include <vector>

#include "port_list.h"

namespace qv {

// Asks the system for all device names and keeps the COM ports among them, in the
// system's order. Empty when the system cannot give the list.
std::vector<std::string> QueryComPorts();

// The port list of programs without Qt: each COM port by its name, opened through
// the device namespace (\\.\COM12); Windows tells nothing more about it here.
class Win32PortLister final : public PortLister {
public:
    std::vector<PortEntry> ListPorts() override;
};

}  // namespace qv
