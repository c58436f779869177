#include "win32_serial_port.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "win32_error_text.h"
#include "win32_wide_text.h"

namespace qv {

namespace {
constexpr DWORD kProtocolBaudRate = 57600;
constexpr DWORD kProtocolTimeoutMs = 500;
constexpr char kXon = 0x11;   // DC1
constexpr char kXoff = 0x13;  // DC3

// The write limit the time-out record sets for n bytes.
std::uint64_t WriteLimitMs(const COMMTIMEOUTS& t, std::size_t n) {
    return t.WriteTotalTimeoutConstant + static_cast<std::uint64_t>(t.WriteTotalTimeoutMultiplier) * n;
}

bool IsTimeOut(DWORD code) { return code == ERROR_TIMEOUT || code == ERROR_SEM_TIMEOUT || code == WAIT_TIMEOUT; }
}  // namespace

std::string DevicePathForPortName(const std::string& name) {
    // A name that already is a path in the device namespace is taken as it stands.
    if (name.rfind("\\\\", 0) == 0) return name;
    return "\\\\.\\" + name;
}

SerialPort::Settings Win32SerialPort::Encode(const LineSettings& line) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&line);
    return Settings(bytes, bytes + sizeof line);
}

bool Win32SerialPort::Decode(const Settings& settings, LineSettings& line) {
    if (settings.size() != sizeof line) return false;
    std::memcpy(&line, settings.data(), sizeof line);
    return true;
}

Win32SerialPort::~Win32SerialPort() {
    if (IsOpen()) ::CloseHandle(handle_);
}

bool Win32SerialPort::Fail(DWORD code) {
    lastError_ = Win32ErrorText(code);
    return false;
}

// Each driver says in its own words that its device went away (a USB adapter
// "The device is not connected.", "Access is denied.", "A device attached to the
// system is not functioning."; a port under wine "Not ready."), and no list of
// them is ever whole. So a read, write or status call that fails for any reason
// but a time-out ends this opening, as serial layers that run for years do: the
// link is closed and opened afresh, which costs a healthy port nothing.
bool Win32SerialPort::LineFailed(DWORD code) {
    if (IsOpen() && !IsTimeOut(code)) hungUp_ = true;
    return Fail(code);
}

int Win32SerialPort::Handle() const {
    // Kernel handles are small multiples of four, so the number never reads as -1.
    return IsOpen() ? static_cast<int>(reinterpret_cast<std::intptr_t>(handle_)) : -1;
}

bool Win32SerialPort::Open(const std::string& device) {
    if (IsOpen()) Close();
    hungUp_ = false;
    held_.clear();
    // Share mode 0: exclusive use; a port another program holds is refused.
    HANDLE h = ::CreateFileW(WideFromUtf8(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    // A device without line settings (a disk file, NUL) is no serial port: commands
    // written into it would vanish, so it is refused with the system's reason.
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!::GetCommState(h, &probe)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(h);
        return Fail(code);
    }
    handle_ = h;
    return true;
}

bool Win32SerialPort::ReadSettings(Settings& out) {
    LineSettings line{};
    line.dcb.DCBlength = sizeof line.dcb;
    if (!::GetCommState(handle_, &line.dcb)) return Fail();
    if (!::GetCommTimeouts(handle_, &line.timeouts)) return Fail();
    out = Encode(line);
    return true;
}

bool Win32SerialPort::ApplySettings(const Settings& settings) {
    LineSettings line{};
    if (!Decode(settings, line)) return Fail(ERROR_INVALID_PARAMETER);
    // Both records are applied even when the first is refused, so the port keeps
    // as much of the request as the system accepts.
    const bool state = ::SetCommState(handle_, &line.dcb) != 0;
    const DWORD stateError = state ? 0 : ::GetLastError();
    if (!::SetCommTimeouts(handle_, &line.timeouts)) return Fail();
    return state ? true : Fail(stateError);
}

SerialPort::Settings Win32SerialPort::ProtocolSettings() const {
    LineSettings line{};  // cleared first: every field not named here is zero
    DCB& d = line.dcb;
    d.DCBlength = sizeof d;
    d.BaudRate = kProtocolBaudRate;
    d.fBinary = 1;
    d.fParity = 0;
    d.fOutxCtsFlow = 0;
    d.fOutxDsrFlow = 0;
    d.fDtrControl = DTR_CONTROL_DISABLE;
    d.fDsrSensitivity = 0;
    d.fTXContinueOnXoff = 0;
    d.fOutX = 0;
    d.fInX = 0;
    d.fErrorChar = 0;
    d.fNull = 0;
    d.fRtsControl = RTS_CONTROL_DISABLE;
    d.fAbortOnError = 0;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
    // XON/XOFF flow control stays off, but SetCommState refuses a record whose XON
    // and XOFF characters are equal, as they would be left at zero; the usual DC1
    // and DC3 keep the record acceptable to every driver.
    d.XonChar = kXon;
    d.XoffChar = kXoff;

    COMMTIMEOUTS& t = line.timeouts;
    t.ReadIntervalTimeout = kProtocolTimeoutMs;
    t.ReadTotalTimeoutMultiplier = kProtocolTimeoutMs;
    t.ReadTotalTimeoutConstant = kProtocolTimeoutMs;
    t.WriteTotalTimeoutMultiplier = kProtocolTimeoutMs;
    t.WriteTotalTimeoutConstant = kProtocolTimeoutMs;
    return Encode(line);
}

bool Win32SerialPort::BytesWaiting(std::size_t& count, std::uint32_t& errorFlags) {
    count = 0;
    errorFlags = 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle_, &errors, &status)) {
        errorFlags = errors;
        return LineFailed();
    }
    errorFlags = errors;
    count = status.cbInQue + held_.size();
    return true;
}

std::string Win32SerialPort::Read(std::size_t n) {
    std::string out(n, '\0');
    const std::size_t fromHeld = std::min(n, held_.size());
    held_.copy(out.data(), fromHeld);
    held_.erase(0, fromHeld);
    std::size_t got = fromHeld;
    while (got < n) {
        DWORD chunk = 0;
        const DWORD want = static_cast<DWORD>(n - got);
        if (!::ReadFile(handle_, out.data() + got, want, &chunk, nullptr)) {
            LineFailed();
            break;
        }
        if (chunk == 0) break;  // the read time-outs ran out
        got += chunk;
    }
    out.resize(got);
    return out;
}

// A port opened for plain (not overlapped) reads has no wait with a time limit of
// its own but the read itself: a one-byte read under time-outs that return at
// once with whatever is waiting, else with the first byte that comes, else empty
// after the limit. The byte read is held for BytesWaiting and Read.
bool Win32SerialPort::WaitForBytes(int timeoutMs) {
    if (!IsOpen() || !held_.empty()) return true;
    COMMTIMEOUTS inForce{};
    if (!::GetCommTimeouts(handle_, &inForce)) {
        LineFailed();
        return true;
    }
    COMMTIMEOUTS once = inForce;
    once.ReadIntervalTimeout = MAXDWORD;
    once.ReadTotalTimeoutMultiplier = MAXDWORD;
    // MAXDWORD itself would mean "return at once"; 0 "wait for ever".
    once.ReadTotalTimeoutConstant = static_cast<DWORD>(std::clamp(timeoutMs, 1, 0x7FFFFFFF));
    if (!::SetCommTimeouts(handle_, &once)) {
        LineFailed();
        return true;
    }
    char byte = 0;
    DWORD got = 0;
    const bool ok = ::ReadFile(handle_, &byte, 1, &got, nullptr) != 0;
    const DWORD error = ok ? 0 : ::GetLastError();
    ::SetCommTimeouts(handle_, &inForce);
    if (!ok) {
        LineFailed(error);
        return true;
    }
    if (got == 0) return false;
    held_.push_back(byte);
    return true;
}

bool Win32SerialPort::Write(const std::string& bytes, int timeoutMs) {
    // A synchronous write ends when the time-out record says so. The record the
    // instrument's settings carry gives the caller's limit already; any other
    // record is bent to that limit for this one write.
    COMMTIMEOUTS inForce{};
    const bool bend = ::GetCommTimeouts(handle_, &inForce) &&
                      WriteLimitMs(inForce, bytes.size()) != static_cast<std::uint64_t>(timeoutMs);
    if (bend) {
        COMMTIMEOUTS once = inForce;
        once.WriteTotalTimeoutMultiplier = 0;
        once.WriteTotalTimeoutConstant = static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 1);
        ::SetCommTimeouts(handle_, &once);
    }
    DWORD written = 0;
    const bool ok = ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    const DWORD error = ok ? (written < bytes.size() ? ERROR_TIMEOUT : 0) : ::GetLastError();
    if (bend) ::SetCommTimeouts(handle_, &inForce);
    return error == 0 ? true : LineFailed(error);
}

// Drivers without modem lines (some virtual ports) refuse these; that refusal is
// of no consequence.
void Win32SerialPort::DropDtr() { ::EscapeCommFunction(handle_, CLRDTR); }

void Win32SerialPort::DropRts() { ::EscapeCommFunction(handle_, CLRRTS); }

bool Win32SerialPort::Close() {
    if (!IsOpen()) return true;
    HANDLE h = handle_;
    // A handle whose close failed is of no further use: it is forgotten either way,
    // so a later Open never closes it a second time.
    handle_ = INVALID_HANDLE_VALUE;
    hungUp_ = false;
    held_.clear();
    if (!::CloseHandle(h)) return Fail();
    return true;
}

}  // namespace qv
