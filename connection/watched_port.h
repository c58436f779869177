// The serial port with a record of how the link fares: the driver reports a
// failed read or write only to its trace log (a hang-up also as a lost link),
// while a script must learn that the port failed (exit status 3) rather than
// that the instrument fell silent (exit status 4), and whether anything at all
// came from the port.
#pragma once

#include <memory>

#include "platform/serial_port.h"

namespace qv {

class WatchedPort final : public SerialPort {
public:
    explicit WatchedPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}

    // A status read or a write has failed since the port was opened.
    bool Failed() const { return !failure_.empty(); }
    const std::string& FailureText() const { return failure_; }
    // Bytes received since the port was opened.
    std::size_t BytesReceived() const { return received_; }

    bool Open(const std::string& device) override {
        failure_.clear();
        received_ = 0;
        return port_->Open(device);
    }
    bool IsOpen() const override { return port_->IsOpen(); }
    int Handle() const override { return port_->Handle(); }
    bool ReadSettings(Settings& out) override { return port_->ReadSettings(out); }
    bool ApplySettings(const Settings& settings) override { return port_->ApplySettings(settings); }
    Settings ProtocolSettings() const override { return port_->ProtocolSettings(); }
    bool BytesWaiting(std::size_t& count, std::uint32_t& errorFlags) override {
        return Note(port_->BytesWaiting(count, errorFlags));
    }
    std::string Read(std::size_t n) override {
        std::string bytes = port_->Read(n);
        received_ += bytes.size();
        return bytes;
    }
    bool WaitForBytes(int timeoutMs) override { return port_->WaitForBytes(timeoutMs); }
    bool Write(const std::string& bytes, int timeoutMs) override { return Note(port_->Write(bytes, timeoutMs)); }
    void DropDtr() override { port_->DropDtr(); }
    void DropRts() override { port_->DropRts(); }
    bool Close() override { return port_->Close(); }
    std::string LastErrorText() const override { return port_->LastErrorText(); }
    std::string OpenFailureAdvice() const override { return port_->OpenFailureAdvice(); }
    bool HungUp() const override { return port_->HungUp(); }

private:
    bool Note(bool ok) {
        if (!ok && failure_.empty()) failure_ = port_->LastErrorText();
        return ok;
    }

    std::unique_ptr<SerialPort> port_;
    std::string failure_;
    std::size_t received_ = 0;
};

}  // namespace qv
