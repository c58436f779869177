#include "port_list.h"

#include <cstdio>

namespace qv {

std::string PortNameToSave(const PortEntry& entry) { return entry.byIdPath.empty() ? entry.name : entry.byIdPath; }

namespace {

std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::string DescribePort(const PortEntry& entry) {
    std::vector<std::string> parts;
    if (!entry.description.empty()) parts.push_back(entry.description);
    // Many devices give the same text for both; once is enough.
    if (!entry.manufacturer.empty() && entry.manufacturer != entry.description) parts.push_back(entry.manufacturer);
    if (!entry.serialNumber.empty()) parts.push_back("S/N " + entry.serialNumber);
    if (entry.vendorId) parts.push_back("USB " + Hex4(*entry.vendorId) + (entry.productId ? ":" + Hex4(*entry.productId) : ""));
    if (!entry.byIdPath.empty()) parts.push_back(entry.byIdPath);
    if (!entry.present) parts.push_back("not present now");

    std::string line = entry.name;
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? ": " : ", ") + parts[i];
    return line;
}

}  // namespace qv
