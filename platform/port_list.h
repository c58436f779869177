// The serial ports the system reports, each with what tells a person which device
// it is. The list comes through PortLister, so the windows and the command line
// can be shown a fixed list in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

struct PortEntry {
    PortEntry() = default;
    PortEntry(std::string name_, std::string path_) : name(std::move(name_)), path(std::move(path_)) {}

    std::string name;          // the system's name ("ttyUSB0"); for a port it does not report, the name as saved
    std::string path;          // the device path ("/dev/ttyUSB0")
    std::string description;   // the product or the system's description; may be empty
    std::string manufacturer;  // may be empty
    std::string serialNumber;  // the USB serial number; may be empty
    std::optional<std::uint16_t> vendorId, productId;  // USB identity, where known
    std::string byIdPath;      // the /dev/serial/by-id/ link to this device; empty when there is none
    bool present = true;       // the device exists now
};

class PortLister {
public:
    virtual ~PortLister() = default;
    // Every serial port the system reports now, in no particular order.
    virtual std::vector<PortEntry> ListPorts() = 0;
};

// The name to save and open for an entry: its /dev/serial/by-id/ link when it has
// one, the name that survives a replug; otherwise its name.
std::string PortNameToSave(const PortEntry& entry);

// One line for a person: the name, then what is known of the device, for example
// "ttyUSB0: FT232R USB UART, FTDI, S/N A10K3ZQ, USB 0403:6001, /dev/serial/by-id/usb-FTDI_...".
std::string DescribePort(const PortEntry& entry);

// The order ports are shown in, the same in every program: runs of digits compare
// as numbers (COM2 before COM10, ttyUSB9 before ttyUSB10), letters without regard
// to case.
bool PortNameLess(const std::string& a, const std::string& b);
// Ports in PortNameLess order of their names.
void SortPorts(std::vector<PortEntry>& ports);

}  // namespace qv
