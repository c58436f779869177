// The system's port list as Qt Serial Port reads it (udev or sysfs), with the
// /dev/serial/by-id/ link of each device added. Needs QtCore and QtSerialPort
// only, so programs without windows can list ports too.
#pragma once

#include "platform/port_list.h"

namespace qv {

class SystemPortLister final : public PortLister {
public:
    std::vector<PortEntry> ListPorts() override;
};

}  // namespace qv
