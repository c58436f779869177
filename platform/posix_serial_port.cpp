#include "posix_serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qv {

std::string DevicePathForPortName(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return "/dev/" + name;
}

PosixSerialPort::~PosixSerialPort() {
    if (fd_ >= 0) ::close(fd_);
}

// The errors a line gives once its device has gone away.
static bool IsHangUpError(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

bool PosixSerialPort::Fail() {
    if (fd_ >= 0 && IsHangUpError(errno)) hungUp_ = true;
    lastErrno_ = errno;
    lastError_ = std::strerror(errno);
    return false;
}

std::string OpenFailureText(int error) {
    if (error == ENOTTY) return "Not a serial port";
    return std::strerror(error);
}

bool PosixSerialPort::FailOpen(int error) {
    lastErrno_ = error;
    lastError_ = OpenFailureText(error);
    return false;
}

bool PosixSerialPort::Open(const std::string& device) {
    if (fd_ >= 0) Close();
    hungUp_ = false;
    openedPath_ = device;
    // Only a terminal device is a port: a regular file would take the commands as
    // text and hand back its contents as replies. The type is checked before
    // opening, since opening some devices already does something.
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return FailOpen(errno);
    if (!S_ISCHR(st.st_mode)) return FailOpen(ENOTTY);
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FailOpen(errno);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {  // a character device without line settings, e.g. /dev/null
        const int err = errno;
        ::close(fd);
        return FailOpen(err);
    }
    // Exclusive use: TIOCEXCL keeps other opens out (root excepted), flock keeps
    // out every other program that plays by the same rule, root included.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return FailOpen(err);
    }
    ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    return true;
}

bool PosixSerialPort::ReadSettings(Settings& out) {
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return Fail();
    out.assign(reinterpret_cast<const std::uint8_t*>(&tio),
               reinterpret_cast<const std::uint8_t*>(&tio) + sizeof tio);
    return true;
}

bool PosixSerialPort::ApplySettings(const Settings& settings) {
    if (settings.size() != sizeof(termios)) {
        errno = EINVAL;
        return Fail();
    }
    termios tio{};
    std::memcpy(&tio, settings.data(), sizeof tio);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return Fail();
    return true;
}

SerialPort::Settings PosixSerialPort::ProtocolSettings() const {
    termios tio{};  // cleared first: every field not named here is zero
    ::cfmakeraw(&tio);
    tio.c_iflag = IGNBRK;                       // bytes pass through unchanged
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CS8 | CREAD | CLOCAL;         // 8N1, no modem control, no CRTSCTS
    tio.c_cc[VMIN] = 0;                         // reads take only what is waiting
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B57600);
    ::cfsetospeed(&tio, B57600);
    return Settings(reinterpret_cast<const std::uint8_t*>(&tio),
                    reinterpret_cast<const std::uint8_t*>(&tio) + sizeof tio);
}

bool PosixSerialPort::BytesWaiting(std::size_t& count, std::uint32_t& errorFlags) {
    errorFlags = 0;
    count = 0;
    // A hung-up line (USB unplugged, pseudo-terminal master closed) still answers
    // FIONREAD with 0; poll tells the hang-up apart.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return Fail();
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        errno = (p.revents & POLLNVAL) ? EBADF : EIO;
        if (p.revents & POLLHUP) hungUp_ = true;
        return Fail();
    }
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) return Fail();
    count = n > 0 ? static_cast<std::size_t>(n) : 0;
    return true;
}

std::string PosixSerialPort::Read(std::size_t n) {
    std::string out;
    out.resize(n);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd_, out.data() + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            if (r < 0) Fail();
            break;
        }
    }
    out.resize(got);
    return out;
}

bool PosixSerialPort::WaitForBytes(int timeoutMs) {
    if (fd_ < 0) return true;  // BytesWaiting tells what is wrong
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : 0);
    // A signal cuts the wait short: the caller measures what is left and waits again.
    if (ready < 0) return errno != EINTR;
    return ready > 0;
}

bool PosixSerialPort::Write(const std::string& bytes, int timeoutMs) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) return Fail();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return Fail();
        }
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

// A pseudo-terminal refuses modem-line calls; that refusal is of no consequence.
void PosixSerialPort::DropDtr() {
    int bits = TIOCM_DTR;
    ::ioctl(fd_, TIOCMBIC, &bits);
}

void PosixSerialPort::DropRts() {
    int bits = TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIC, &bits);
}

bool PosixSerialPort::Close() {
    if (fd_ < 0) return true;
    int fd = fd_;
    // A pseudo-terminal keeps TIOCEXCL after the last close, which would refuse the
    // next open of the same port (a reconnect through the settings dialog).
    ::ioctl(fd, TIOCNXCL);
    fd_ = -1;
    hungUp_ = false;
    // After close() the number is released whatever it returned (EINTR included):
    // closing it again could close a file opened since under the same number.
    if (::close(fd) != 0 && errno != EINTR) return Fail();
    return true;
}

}  // namespace qv
