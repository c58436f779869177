#include "win32_port_list.h"

#include <windows.h>

#include "com_port_names.h"
#include "growing_buffer.h"
#include "serial_port.h"

namespace qv {

namespace {
// The device list of most machines fits in the first buffer; one with many
// devices (virtual machines, USB hubs, volume shadow copies) needs more.
constexpr std::size_t kFirstBufferChars = 64 * 1024;
constexpr std::size_t kBufferLimitChars = 64 * 1024 * 1024;
}  // namespace

std::vector<std::string> QueryComPorts() {
    const std::string list = ReadIntoGrowingBuffer(
        [](char* buffer, std::size_t capacity) {
            const DWORD n = ::QueryDosDeviceA(nullptr, buffer, static_cast<DWORD>(capacity));
            return BufferFill{n, n == 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER};
        },
        kFirstBufferChars, kBufferLimitChars);
    return ComPortsInDeviceList(list.data(), list.size());
}

std::vector<PortEntry> Win32PortLister::ListPorts() {
    std::vector<PortEntry> entries;
    for (const std::string& name : QueryComPorts()) entries.emplace_back(name, DevicePathForPortName(name));
    return entries;
}

}  // namespace qv
