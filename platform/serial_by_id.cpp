/*
 * Finds the link in a folder that leads to a given device by resolving both sides to canonical
 * paths. A missing device or folder gives an empty string.
 */
#include "serial_by_id.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace qv {

std::string StableLinkFor(const std::string& devicePath, const std::string& linkDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path device = fs::canonical(devicePath, ec);
    if (ec) return std::string();

    std::vector<std::string> names;
    for (fs::directory_iterator it(linkDir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Folder order is unspecified; sorting makes the choice the same each time when several links
    // lead to one device.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string link = linkDir + "/" + name;
        std::error_code linkError;
        if (fs::canonical(link, linkError) == device && !linkError) return link;
    }
    return std::string();
}

}  // namespace qv
