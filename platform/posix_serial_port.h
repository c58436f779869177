// SerialPort over POSIX termios.
#pragma once

#include "open_failure.h"
#include "serial_port.h"

namespace qv {

// The operator's text for why a device could not be opened as a port, from the
// system's error number.
std::string OpenFailureText(int error);

class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool Open(const std::string& device) override;
    bool IsOpen() const override { return fd_ >= 0; }
    int Handle() const override { return fd_; }
    bool ReadSettings(Settings& out) override;
    bool ApplySettings(const Settings& settings) override;
    Settings ProtocolSettings() const override;
    bool BytesWaiting(std::size_t& count, std::uint32_t& errorFlags) override;
    std::string Read(std::size_t n) override;
    bool WaitForBytes(int timeoutMs) override;
    bool Write(const std::string& bytes, int timeoutMs) override;
    void DropDtr() override;
    void DropRts() override;
    bool Close() override;
    bool HungUp() const override { return hungUp_; }
    std::string LastErrorText() const override { return lastError_; }
    std::string OpenFailureAdvice() const override {
        return qv::OpenFailureAdvice(ExamineOpenFailure(lastErrno_, openedPath_));
    }

private:
    bool Fail();
    bool FailOpen(int error);
    int fd_ = -1;
    bool hungUp_ = false;
    std::string lastError_;
    int lastErrno_ = 0;
    std::string openedPath_;  // the device of the last Open
};

}  // namespace qv
