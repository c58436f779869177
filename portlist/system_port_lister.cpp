/*
 * Turns each port that Qt Serial Port finds into a PortEntry and adds the link StableLinkFor gives
 * for its path.
 */
#include "system_port_lister.h"

#include <QSerialPortInfo>

#include "platform/serial_by_id.h"

namespace qv {

std::vector<PortEntry> SystemPortLister::ListPorts() {
    std::vector<PortEntry> entries;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortEntry entry;
        entry.name = info.portName().toStdString();
        entry.path = info.systemLocation().toStdString();
        entry.description = info.description().toStdString();
        entry.manufacturer = info.manufacturer().toStdString();
        entry.serialNumber = info.serialNumber().toStdString();
        // Without the test, a port that has no USB number would get Qt's 0 as if it were one.
        if (info.hasVendorIdentifier()) entry.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) entry.productId = info.productIdentifier();
        entry.byIdPath = StableLinkFor(entry.path);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace qv
