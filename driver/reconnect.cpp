/*
 * Turns repeated ticks into a two-phase wait: a healthy link feeds the remembered identity, a lost
 * one spends it on choosing ports for the driver's Reopen. The driver's LinkLost flag selects the
 * phase, and the first Reopen that succeeds ends the round.
 */
#include "reconnect.h"

#include <algorithm>

namespace qv {

namespace {
bool SamePort(const PortEntry& entry, const std::string& name) {
    const std::string path = DevicePathForPortName(name);
    return entry.name == name || entry.path == path || (!entry.byIdPath.empty() && entry.byIdPath == path);
}
}  // namespace

TReconnect::TReconnect(TSLDriver& driver, Clock& clock, PortLister* lister)
    : driver_(driver), clock_(clock), lister_(lister) {}

// Looked up while the port is there: once it is unplugged the system lists it no more.
void TReconnect::RememberUsbSerial() {
    // The name is noted before the listing, so a port without a serial number is looked up once
    // and not on every tick.
    if (!lister_ || driver_.PortName == identityOf_) return;
    identityOf_ = driver_.PortName;
    usbSerial_.clear();
    for (const PortEntry& entry : lister_->ListPorts())
        if (SamePort(entry, driver_.PortName) && !entry.serialNumber.empty()) usbSerial_ = entry.serialNumber;
}

std::vector<std::string> TReconnect::Candidates() {
    std::vector<std::string> names{driver_.PortName};
    if (!lister_ || usbSerial_.empty()) return names;
    for (const PortEntry& entry : lister_->ListPorts()) {
        if (!entry.present || entry.serialNumber != usbSerial_) continue;
        const std::string& name = entry.path.empty() ? entry.name : entry.path;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

bool TReconnect::Tick() {
    if (!driver_.LinkLost) {
        if (driver_.PortHandle != -1 && driver_.DeviceValid) RememberUsbSerial();
        return false;
    }
    if (driver_.PortName.empty()) return false;
    const std::int64_t now = clock_.MonotonicMs();
    // The interval counts from the start of a round: after one at 1000 ms the next may start at
    // 1500 ms.
    if (lastTryMs_ && now - *lastTryMs_ < kRetryMs) return false;
    lastTryMs_ = now;
    for (const std::string& name : Candidates())
        if (driver_.Reopen(name)) {
            // Cleared so that a later loss is tried on its first tick.
            lastTryMs_.reset();
            return true;
        }
    return false;
}

}  // namespace qv
