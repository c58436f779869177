// Finding the instrument again by itself after its line hung up (unplugged,
// switched off) or after its port could not be opened at start-up. Driven from
// the poll cycle's tick; the windows only show the state, so every program that
// drives an instrument waits for it the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/port_list.h"
#include "uSLDriverUnit.h"

namespace qv {

class TReconnect {
public:
    // How often a port is tried again while the instrument is away [ms].
    static constexpr std::int64_t kRetryMs = 500;

    // The lister may be null: then only the saved name is tried.
    TReconnect(TSLDriver& driver, Clock& clock, PortLister* lister);

    // One step: while connected it notes the USB serial number of the port in use;
    // while the link is lost it tries, at most every kRetryMs, the saved name and
    // then every port with that serial number. True on the tick the instrument
    // answered again.
    bool Tick();

    // The USB serial number the instrument's port had; empty when unknown.
    const std::string& UsbSerial() const { return usbSerial_; }

private:
    void RememberUsbSerial();
    std::vector<std::string> Candidates();

    TSLDriver& driver_;
    Clock& clock_;
    PortLister* lister_;
    std::string usbSerial_;
    std::string identityOf_;  // the port name the serial number was looked up for
    std::optional<std::int64_t> lastTryMs_;
};

}  // namespace qv
