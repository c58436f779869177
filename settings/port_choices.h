// The entries of the settings dialog's port list, made from the system's port
// list and the saved port name. Free of Qt, so the rules are plain to test.
#pragma once

#include <string>
#include <vector>

#include "platform/port_list.h"

namespace qv {

struct PortChoice {
    std::string name;  // what is saved and opened when this entry is chosen
    std::string text;  // the line the list shows
};

struct PortChoices {
    std::vector<PortChoice> entries;  // in the order of SortPorts
    int chosen = -1;                  // the saved port's entry; -1 when no port is saved
};

// Every port the system reports, and the saved port, which is always among the
// entries and chosen: a port the system does not report (a pseudo-terminal, a
// link, a device unplugged right now) is added as it was saved, marked so. A saved
// name matches an entry by its name, device path or by-id link, ignoring case.
PortChoices MakePortChoices(std::vector<PortEntry> listed, const std::string& saved);

}  // namespace qv
