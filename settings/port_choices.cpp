#include "port_choices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <numeric>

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

bool IsSavedPort(const PortEntry& entry, const std::string& saved) {
    return SameIgnoringCase(entry.name, saved) || SameIgnoringCase(entry.path, saved) ||
           (!entry.byIdPath.empty() && SameIgnoringCase(entry.byIdPath, saved));
}

PortEntry UnlistedSavedPort(const std::string& saved) {
    PortEntry entry;
    entry.name = saved;
    entry.path = DevicePathForPortName(saved);
    entry.description = "the saved port";
    std::error_code ec;
    entry.present = std::filesystem::exists(entry.path, ec);
    return entry;
}

}  // namespace

PortChoices MakePortChoices(std::vector<PortEntry> listed, const std::string& saved) {
    std::ptrdiff_t savedAt = -1;
    if (!saved.empty()) {
        const auto found =
            std::find_if(listed.begin(), listed.end(), [&](const PortEntry& e) { return IsSavedPort(e, saved); });
        savedAt = found - listed.begin();
        if (found == listed.end()) listed.push_back(UnlistedSavedPort(saved));
    }

    std::vector<PortChoice> unsorted;
    for (const PortEntry& entry : listed) unsorted.push_back({PortNameToSave(entry), DescribePort(entry)});
    std::vector<std::size_t> order(unsorted.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return CompareIgnoringCase(unsorted[a].text, unsorted[b].text) < 0;
    });

    PortChoices choices;
    for (std::size_t i : order) {
        if (static_cast<std::ptrdiff_t>(i) == savedAt) choices.chosen = static_cast<int>(choices.entries.size());
        choices.entries.push_back(unsorted[i]);
    }
    return choices;
}

}  // namespace qv
