// The text of `ports`: every serial port present, one line each as the port
// dialog describes it (description, manufacturer, USB identity, by-id name).
#pragma once

#include <string>
#include <vector>

#include "platform/port_list.h"

namespace qv::cli {

// In the order of SortPorts; "No serial ports found" when there is none.
std::string PortsText(std::vector<PortEntry> ports);

// The same ports for scripts: one JSON array on one line, in the same order, each
// port an object {"name", "path", "description", "manufacturer", "serial_number",
// "vendor_id", "product_id", "by_id"}; USB identities as four hexadecimal digits
// ("0403"), and null for what is not known.
std::string PortsJson(std::vector<PortEntry> ports);

}  // namespace qv::cli
