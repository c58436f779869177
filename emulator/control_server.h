// The control channel beside the serial line: a UNIX stream socket that takes one
// command per line and answers each with its response lines (see control_commands.h).
// Any number of clients; each is served in the order of its lines.
#pragma once

#include <functional>
#include <poll.h>
#include <string>
#include <vector>

namespace qv::emu {

class ControlServer {
public:
    using Runner = std::function<std::vector<std::string>(const std::string& line)>;

    explicit ControlServer(std::string path) : path_(std::move(path)) {}
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    bool Listen(std::string& error);
    const std::string& Path() const { return path_; }

    // Appends the descriptors to watch; Service takes the same entries back, in order.
    void CollectPollFds(std::vector<pollfd>& fds) const;
    void Service(const pollfd* fds, std::size_t count, const Runner& run);

private:
    struct Client {
        int fd;
        std::string in;
        std::string out;
        bool closing = false;
    };
    void Accept();
    void ReadFrom(Client& client, const Runner& run);
    static void Flush(Client& client);

    std::string path_;
    int listen_ = -1;
    std::vector<Client> clients_;
};

}  // namespace qv::emu
