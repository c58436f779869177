/*
 * Serves the control clients from the caller's poll loop on non-blocking sockets. In each pass
 * CollectPollFds lists the listening socket and then the clients, the caller polls, and Service
 * matches the results by position, so the client list must not change in between. Input gathers in
 * a client's in buffer until a line is complete, the response queues in out, and Flush sends what
 * the socket takes. Listen must succeed before the first pass.
 */
#include "control_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv::emu {

namespace {
constexpr std::size_t kMaxLine = 64 * 1024;
}

ControlServer::~ControlServer() {
    for (Client& c : clients_) ::close(c.fd);
    // Listen sets listen_ back to -1 when binding fails, so the path is removed only by an object
    // that is listening on it.
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(path_.c_str());
    }
}

bool ControlServer::Listen(std::string& error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) {
        error = "control path too long: " + path_;
        return false;
    }
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listen_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::unlink(path_.c_str());  // a socket left behind by an emulator that was killed
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 8) != 0) {
        error = "control socket " + path_ + ": " + std::strerror(errno);
        ::close(listen_);
        listen_ = -1;
        return false;
    }
    return true;
}

void ControlServer::CollectPollFds(std::vector<pollfd>& fds) const {
    fds.push_back({listen_, POLLIN, 0});
    // POLLOUT is asked for only while output waits; an idle socket is nearly always writable and
    // would wake the poll at once.
    for (const Client& c : clients_)
        fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
}

void ControlServer::Service(const pollfd* fds, std::size_t count, const Runner& run) {
    if (count == 0) return;
    const std::size_t known = std::min(count - 1, clients_.size());
    for (std::size_t i = 0; i < known; ++i) {
        const short ev = fds[i + 1].revents;
        Client& c = clients_[i];
        if (ev & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c, run);
        if (!c.out.empty()) Flush(c);
    }
    // A client that has ended its side stays until its queued responses are sent. remove_if tests
    // each client once, so each descriptor is closed once.
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [](const Client& c) {
                                      if (c.closing && c.out.empty()) ::close(c.fd);
                                      return c.closing && c.out.empty();
                                  }),
                   clients_.end());
    // Accepting comes last because a new client has no entry in fds for this pass.
    if (fds[0].revents & POLLIN) Accept();
}

void ControlServer::Accept() {
    for (;;) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        clients_.push_back({fd, {}, {}, false});
    }
}

void ControlServer::ReadFrom(Client& c, const Runner& run) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.in.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Complete lines received before the end or the error are still run below; a rest without
        // a line feed is not.
        if (n == 0 || (n < 0 && errno != EAGAIN)) c.closing = true;
        break;
    }
    for (std::size_t end; (end = c.in.find('\n')) != std::string::npos;) {
        std::string line = c.in.substr(0, end);
        c.in.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (const std::string& r : run(line)) c.out += r + "\n";
    }
    // Checked after the complete lines are taken out, so the limit applies to one unfinished line,
    // not to many short ones arriving together.
    if (c.in.size() > kMaxLine) c.closing = true;
}

void ControlServer::Flush(Client& c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // On EAGAIN the rest stays in out, and the next CollectPollFds asks for POLLOUT to
            // resume it.
            if (n < 0 && errno != EAGAIN) {
                c.out.clear();  // the client has gone; nobody to answer
                c.closing = true;
            }
            return;
        }
    }
}

}  // namespace qv::emu
