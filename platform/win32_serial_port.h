// SerialPort over the Win32 communications functions.
#pragma once

#include <windows.h>

#include "serial_port.h"

namespace qv {

class Win32SerialPort final : public SerialPort {
public:
    // What the opaque Settings hold on Windows: the line settings record and the
    // time-out record, read and applied together.
    struct LineSettings {
        DCB dcb;
        COMMTIMEOUTS timeouts;
    };
    static Settings Encode(const LineSettings& line);
    // False when the bytes are not a LineSettings record.
    static bool Decode(const Settings& settings, LineSettings& line);

    Win32SerialPort() = default;
    ~Win32SerialPort() override;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    bool Open(const std::string& device) override;
    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
    int Handle() const override;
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
    std::string LastErrorText() const override { return lastError_; }
    // The system's text says it all here: no Windows-specific remedies yet.
    std::string OpenFailureAdvice() const override { return {}; }
    bool HungUp() const override { return hungUp_; }

private:
    // Keeps the system's text of the error; false.
    bool Fail(DWORD code);
    bool Fail() { return Fail(::GetLastError()); }
    // The same for a read, write or status call, whose failure other than a
    // time-out means the line is gone (HungUp).
    bool LineFailed(DWORD code);
    bool LineFailed() { return LineFailed(::GetLastError()); }
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    // The byte WaitForBytes took off the line to learn that one had come; it is
    // counted as waiting and handed out first, so nothing received is lost.
    std::string held_;
    std::string lastError_;
    bool hungUp_ = false;
};

}  // namespace qv
