// The system's port list. On Linux as Qt Serial Port reads it (udev or sysfs),
// with the /dev/serial/by-id/ link of each device added; it needs QtCore and
// QtSerialPort only, so programs without windows can list ports too. On Windows
// the COM ports of Windows' device list.
#pragma once

#include "platform/port_list.h"

namespace qv {

class SystemPortLister final : public PortLister {
public:
    std::vector<PortEntry> ListPorts() override;
};

}  // namespace qv
