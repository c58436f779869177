/*
 * Names, describes and orders port entries for display and saving. SortPorts relies on
 * PortNameLess, which walks two names side by side, taking a run of digits as one number and other
 * characters one at a time without case.
 */
#include "port_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qv {

std::string PortNameToSave(const PortEntry& entry) { return entry.byIdPath.empty() ? entry.name : entry.byIdPath; }

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
int Folded(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Pads to four digits, as USB ids are written: 0x403 gives "0403".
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
    // A product id is shown only after a vendor id; a vendor alone reads "USB 0403".
    if (entry.vendorId) parts.push_back("USB " + Hex4(*entry.vendorId) + (entry.productId ? ":" + Hex4(*entry.productId) : ""));
    if (!entry.byIdPath.empty()) parts.push_back(entry.byIdPath);
    if (!entry.present) parts.push_back("not present now");

    std::string line = entry.name;
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? ": " : ", ") + parts[i];
    return line;
}

bool PortNameLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t si = i, sj = j;
            while (i < a.size() && IsDigit(a[i])) ++i;
            while (j < b.size() && IsDigit(b[j])) ++j;
            std::string na = a.substr(si, i - si), nb = b.substr(sj, j - sj);
            // Leading zeros are dropped, so "007" equals "7". A run of zeros alone finds npos,
            // which min turns into the full length, leaving an empty string that sorts below other
            // numbers.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            // Without leading zeros the longer run is the larger number, so "2" comes before "10".
            // Comparing as text means no run of digits can overflow.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            continue;
        }
        if (Folded(a[i]) != Folded(b[j])) return Folded(a[i]) < Folded(b[j]);
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with nothing left comes first: "ttyS" before
    // "ttyS0".
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;  // the same to a person ("COM01" and "com1"): any fixed order
}

void SortPorts(std::vector<PortEntry>& ports) {
    std::stable_sort(ports.begin(), ports.end(),
                     [](const PortEntry& a, const PortEntry& b) { return PortNameLess(a.name, b.name); });
}

}  // namespace qv
