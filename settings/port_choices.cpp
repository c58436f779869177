/*
 * Merges the saved port into the ports the system reports, sorts them, and turns each into a name
 * to save and a line to show. The saved port joins before sorting, so it takes its place in the
 * order; its index is noted only afterwards, as sorting could move it.
 */
#include "port_choices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/serial_port.h"

namespace qv {

namespace {

int CompareIgnoringCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) { return CompareIgnoringCase(a, b) == 0; }

// Both callers rule out an empty saved name first.
bool IsSavedPort(const PortEntry& entry, const std::string& saved) {
    return SameIgnoringCase(entry.name, saved) || SameIgnoringCase(entry.path, saved) ||
           (!entry.byIdPath.empty() && SameIgnoringCase(entry.byIdPath, saved));
}

PortEntry UnlistedSavedPort(const std::string& saved) {
    PortEntry entry;
    entry.name = saved;
    entry.path = DevicePathForPortName(saved);
    entry.description = "the saved port";
    // With an error code, exists does not throw; a path that cannot be examined counts as not
    // present.
    std::error_code ec;
    entry.present = std::filesystem::exists(entry.path, ec);
    return entry;
}

}  // namespace

PortChoices MakePortChoices(std::vector<PortEntry> listed, const std::string& saved) {
    if (!saved.empty() &&
        std::none_of(listed.begin(), listed.end(), [&](const PortEntry& e) { return IsSavedPort(e, saved); }))
        listed.push_back(UnlistedSavedPort(saved));
    SortPorts(listed);

    PortChoices choices;
    for (const PortEntry& entry : listed) {
        // The size before the push is the index this entry gets; of several matches the first
        // stays chosen.
        if (choices.chosen < 0 && !saved.empty() && IsSavedPort(entry, saved))
            choices.chosen = static_cast<int>(choices.entries.size());
        choices.entries.push_back({PortNameToSave(entry), DescribePort(entry)});
    }
    return choices;
}

}  // namespace qv
