/*
 * Formats a list of serial ports as readable lines or as one JSON array. Both functions take the
 * list by value and sort their own copy, so the caller's order is untouched and both outputs
 * agree. The JSON helpers write null for an empty text or an absent USB identity.
 */
#include "serial_ports_text.h"

#include <cstdio>

#include "connection/text_output.h"

namespace qv::cli {

namespace {

std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

std::string UsbIdJson(const std::optional<std::uint16_t>& id) {
    if (!id) return "null";
    // Two quotes, four digits and the terminator need seven bytes. An identity of zero is still a
    // value and gives "0000", not null.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\"%04x\"", static_cast<unsigned>(*id));
    return hex;
}

std::string PortJson(const PortEntry& port) {
    return "{\"name\":" + JsonString(port.name) + ",\"path\":" + JsonOrNull(port.path) +
           ",\"description\":" + JsonOrNull(port.description) + ",\"manufacturer\":" + JsonOrNull(port.manufacturer) +
           ",\"serial_number\":" + JsonOrNull(port.serialNumber) + ",\"vendor_id\":" + UsbIdJson(port.vendorId) +
           ",\"product_id\":" + UsbIdJson(port.productId) + ",\"by_id\":" + JsonOrNull(port.byIdPath) + "}";
}

}  // namespace

std::string PortsText(std::vector<PortEntry> ports) {
    if (ports.empty()) return "No serial ports found\n";
    SortPorts(ports);
    std::string out;
    // Products and makers are the devices' own texts.
    for (const PortEntry& port : ports) out += TerminalText(DescribePort(port)) + "\n";
    return out;
}

std::string PortsJson(std::vector<PortEntry> ports) {
    SortPorts(ports);
    std::string out = "[";
    // Empty before the first port and a comma afterwards, so no comma trails and an empty list
    // gives "[]".
    const char* separator = "";
    for (const PortEntry& port : ports) {
        out += separator + PortJson(port);
        separator = ",";
    }
    return out + "]\n";
}

}  // namespace qv::cli
