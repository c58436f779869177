// The text of `ports`: every serial port present, with what the system knows of
// it (description, manufacturer, USB identity).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv::cli {

struct PortListing {
    std::string name;          // as --port takes it
    std::string path;          // the device
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    std::optional<unsigned> vendorId, productId;
};

// One block per port; "No serial ports found" when there is none.
std::string PortsText(const std::vector<PortListing>& ports);

}  // namespace qv::cli
