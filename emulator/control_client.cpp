/*
 * Carries one command over a fresh connection: it connects, sends the command with a line feed,
 * then gathers reply lines until one reads OK or begins with ERR. Each failure returns early with
 * answered still false and the reason in error, and lines gathered until then stay in the answer.
 * The Socket object closes the descriptor on every return path.
 */
#include "control_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::emu {

namespace {

// ERR is matched as a prefix because a reason follows it, so data lines must not begin with it.
bool IsLastLine(const std::string& line) { return line == "OK" || line.rfind("ERR", 0) == 0; }

class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool SendAll(int fd, const std::string& bytes) {
    // A stream socket may take only part of the bytes, so sending resumes behind those taken.
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ControlAnswer SendControlCommand(const std::string& path, const std::string& command, int timeoutMs) {
    ControlAnswer answer;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps room for the terminating zero that memcpy copies along with the path.
    if (path.size() >= sizeof address.sun_path) {
        answer.error = "control path too long: " + path;
        return answer;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const Socket socket;
    if (socket.fd() < 0 || ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        answer.error = "control socket " + path + ": " + std::strerror(errno);
        return answer;
    }
    if (!SendAll(socket.fd(), command + "\n")) {
        answer.error = "control socket " + path + ": " + std::strerror(errno);
        return answer;
    }

    std::string pending;
    char buffer[4096];
    for (;;) {
        pollfd p{socket.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            answer.error = "no answer from " + path + " within " + std::to_string(timeoutMs / 1000) + " s";
            return answer;
        }
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            answer.error = "the emulator at " + path + " ended the connection before its answer was complete";
            return answer;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        // One piece may hold several lines or end inside one: "a\nO" yields "a" and keeps "O", and
        // a following "K\n" completes "OK".
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            answer.lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (IsLastLine(answer.lines.back())) {
                answer.answered = true;
                return answer;
            }
        }
    }
}

}  // namespace qv::emu
