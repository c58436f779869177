// The stable names udev gives serial devices: links in /dev/serial/by-id/ named
// after the device's vendor, product and serial number, which keep pointing at the
// same instrument when it comes back under another ttyUSB number after a replug.
#pragma once

#include <string>

namespace qv {

inline constexpr char kSerialByIdDir[] = "/dev/serial/by-id";

// The link in linkDir that leads to the device at devicePath, as linkDir + "/" +
// its name; the first in name order when there are several; empty when none does
// or either cannot be read.
std::string StableLinkFor(const std::string& devicePath, const std::string& linkDir = kSerialByIdDir);

}  // namespace qv
