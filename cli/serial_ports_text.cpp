#include "serial_ports_text.h"

#include <cstdio>

namespace qv::cli {

namespace {

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFFu);
    return text;
}

void AddDetail(std::string& out, const char* label, const std::string& value) {
    if (!value.empty()) out += std::string("  ") + label + value + "\n";
}

}  // namespace

std::string PortsText(const std::vector<PortListing>& ports) {
    if (ports.empty()) return "No serial ports found\n";
    std::string out;
    for (const PortListing& p : ports) {
        out += p.name + (p.path.empty() || p.path == p.name ? "" : "  (" + p.path + ")") + "\n";
        AddDetail(out, "description:   ", p.description);
        AddDetail(out, "manufacturer:  ", p.manufacturer);
        AddDetail(out, "serial number: ", p.serialNumber);
        if (p.vendorId && p.productId) AddDetail(out, "USB id:        ", Hex4(*p.vendorId) + ":" + Hex4(*p.productId));
    }
    return out;
}

}  // namespace qv::cli
