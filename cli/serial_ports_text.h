// The text of `ports`: every serial port present, one line each as the port
// dialog describes it (description, manufacturer, USB identity, by-id name).
#pragma once

#include <string>
#include <vector>

#include "platform/port_list.h"

namespace qv::cli {

// In the order of SortPorts; "No serial ports found" when there is none.
std::string PortsText(std::vector<PortEntry> ports);

}  // namespace qv::cli
