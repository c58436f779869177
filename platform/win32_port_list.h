// The serial ports Windows knows, by their device names (COM1, COM7, ...).
#pragma once

#include <string>
#include <vector>

namespace qv {

// Asks the system for all device names and keeps the COM ports among them, in the
// system's order. Empty when the system cannot give the list.
std::vector<std::string> QueryComPorts();

}  // namespace qv
