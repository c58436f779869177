// The rule by which a Windows device name counts as a serial port of the port
// list: "COM" in any letter case, then a decimal number greater than 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// True for COM1, com12, Com256, COM0000000000001; false for COM0, COMX, COM,
// LPT1, COM1A, COM2147483648. The whole rest of the name is the number.
bool IsComPortName(std::string_view device);

// The serial ports of a device list as the system gives it: names each ending
// with a zero character, the list ending with an empty name (or at `size`). The
// names are kept as the system spells them, in the system's order.
std::vector<std::string> ComPortsInDeviceList(const char* list, std::size_t size);

}  // namespace qv
