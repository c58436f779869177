// The operating system's serial port, behind the few operations the link needs.
// A status code plus "the system's text for the last error" instead of exceptions,
// so the driver decides what each failure means to the operator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class SerialPort {
public:
    // Line settings as the system keeps them. Opaque to the caller: read them, keep
    // them, apply them again on close.
    using Settings = std::vector<std::uint8_t>;

    virtual ~SerialPort() = default;

    // Opens the device for exclusive use. False when it does not exist or is in use.
    virtual bool Open(const std::string& device) = 0;
    virtual bool IsOpen() const = 0;
    // A number standing for the open port, -1 when none is open.
    virtual int Handle() const = 0;

    virtual bool ReadSettings(Settings& out) = 0;
    virtual bool ApplySettings(const Settings& settings) = 0;
    // Settings cleared to zero and filled in for the instrument: raw 57600 baud,
    // 8 data bits, no parity, one stop bit, no flow control, DTR and RTS off.
    virtual Settings ProtocolSettings() const = 0;

    // Count of received bytes waiting, and the line error flags (cleared by the call).
    // False when the port's status cannot be read.
    virtual bool BytesWaiting(std::size_t& count, std::uint32_t& errorFlags) = 0;
    // Reads up to n bytes that are already waiting; never blocks.
    virtual std::string Read(std::size_t n) = 0;
    // Sleeps until received bytes are waiting, the line has something to report
    // (a hang-up, an error, a port that is not open) or timeoutMs has passed,
    // whichever comes first; the port's own wait, so no time is spent looking
    // again and again. False when the time passed with nothing to look at. Takes
    // nothing off the line: what arrived is there for BytesWaiting and Read.
    virtual bool WaitForBytes(int timeoutMs) = 0;
    // Writes all bytes, giving up after timeoutMs. False on failure or time-out.
    virtual bool Write(const std::string& bytes, int timeoutMs) = 0;

    virtual void DropDtr() = 0;
    virtual void DropRts() = 0;
    // Closes the port. The port is forgotten whatever the system answers: a
    // descriptor number kept after a failed close could by then stand for another file.
    virtual bool Close() = 0;
    // True once an operation found the line hung up: the device was unplugged or
    // switched off, or the other end of a pseudo-terminal went away. Nothing more
    // will come through this opening; only a new Open can bring the instrument back.
    // Cleared by Open and Close.
    virtual bool HungUp() const = 0;

    // The system's description of the last error.
    virtual std::string LastErrorText() const = 0;
    // Why the last Open failed on this computer and what the operator can do about
    // it, in words; empty when there is nothing to add to LastErrorText.
    virtual std::string OpenFailureAdvice() const = 0;
};

// The device path for a port name: a name holding "/" is a path, any other is
// looked up under /dev/.
std::string DevicePathForPortName(const std::string& name);

}  // namespace qv
