#include "win32_port_list.h"

#include <windows.h>

#include "com_port_names.h"
#include "serial_port.h"

namespace qv {

std::vector<std::string> QueryComPorts() {
    // The whole device list of a machine fits in 64 KiB.
    std::string buffer(65535, '\0');
    const DWORD n = ::QueryDosDeviceA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    return ComPortsInDeviceList(buffer.data(), n);
}

std::vector<PortEntry> Win32PortLister::ListPorts() {
    std::vector<PortEntry> entries;
    for (const std::string& name : QueryComPorts()) entries.emplace_back(name, DevicePathForPortName(name));
    return entries;
}

}  // namespace qv
