// The instrument emulator as a child process, for tests that need a real serial
// line. Starts quorvantidel-emulator (QV_EMULATOR_PATH) with a fresh link path in
// a temporary folder, waits until it is ready, speaks its control channel, and
// stops it when the object goes.
//
//     qv::test::EmulatorProcess emu({"--model", "QVM-D", "--remote"});
//     driver.Open(emu.LinkPath());               // the link path is the port name
//     emu.Control("interlock open");            // any control command, see emulator/README.md
//     EXPECT_TRUE(emu.WaitForReceived("UC?"));  // what the program sent
//
// Failures (the emulator does not start, a control command is refused) are
// reported as test failures; the calls then return empty results. Header only, so
// every test program can use it without linking anything of the emulator.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {

class EmulatorProcess {
public:
    struct Line {
        double ms;         // CLOCK_MONOTONIC milliseconds: std::chrono::steady_clock on Linux
        std::string text;  // the line as received, without its line end
    };

    // Starts the emulator with the given options added to --link and --control.
    explicit EmulatorProcess(const std::vector<std::string>& options = {}) {
        link_ = (dir_.path / "port").string();
        control_ = (dir_.path / "port.ctl").string();
        Start(options);
    }

    ~EmulatorProcess() { Stop(); }
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // The port name to open: a path, so the program takes it as it stands.
    const std::string& LinkPath() const { return link_; }
    const std::string& ControlPath() const { return control_; }
    bool Running() const { return pid_ > 0; }

    // Runs one control command and returns its data lines. A refused command
    // ("ERR ...") fails the test.
    std::vector<std::string> Control(const std::string& command) {
        std::vector<std::string> lines;
        std::string last;
        if (!Converse(command, lines, last)) return {};
        if (last != "OK") ADD_FAILURE() << "emulator refused '" << command << "': " << last;
        return lines;
    }

    // Every line the emulator has received, oldest first.
    std::vector<Line> Received() {
        std::vector<Line> out;
        for (const std::string& l : Control("received")) {
            const auto blank = l.find(' ');
            if (blank == std::string::npos) continue;
            out.push_back({std::stod(l.substr(0, blank)), Unescape(l.substr(blank + 1))});
        }
        return out;
    }
    std::vector<std::string> ReceivedTexts() {
        std::vector<std::string> out;
        for (const Line& l : Received()) out.push_back(l.text);
        return out;
    }
    void ClearReceived() { Control("clear-received"); }

    // Polls the condition until it holds or the bound has passed.
    static bool WaitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + bound;
        for (;;) {
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Waits until a line equal to text has been received.
    bool WaitForReceived(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        return WaitFor(
            [&] {
                for (const std::string& t : ReceivedTexts())
                    if (t == text) return true;
                return false;
            },
            bound);
    }

    // The file an emulator started with "--log FILE" writes: one record per line
    // received ('<'), per piece of bytes written to the line ('>') and per event ('#').
    struct LogRecord {
        double ms;
        char mark;
        std::string text;  // unescaped
    };
    static std::vector<LogRecord> ReadLog(const std::string& path) {
        std::vector<LogRecord> out;
        std::ifstream in(path, std::ios::binary);
        for (std::string l; std::getline(in, l);) {
            const auto blank = l.find(' ');
            if (blank == std::string::npos || blank + 2 >= l.size()) continue;
            const std::string text = blank + 3 <= l.size() ? l.substr(blank + 3) : std::string();
            out.push_back({std::stod(l.substr(0, blank)), l[blank + 1], Unescape(text)});
        }
        return out;
    }

    // Stops the emulator (SIGTERM, then SIGKILL after a generous wait). Idempotent.
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(10));
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

private:
    void Start(const std::vector<std::string>& options) {
#ifndef QV_EMULATOR_PATH
        ADD_FAILURE() << "QV_EMULATOR_PATH is not defined for this test program";
#else
        std::vector<std::string> args = {QV_EMULATOR_PATH, "--link", link_, "--control", control_};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A test program that dies must not leave an emulator behind.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        if (pid < 0) {
            ::close(pipeFds[0]);
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return;
        }
        pid_ = pid;
        out_ = pipeFds[0];
        const std::string first = ReadFirstLine(std::chrono::seconds(10));
        if (first != link_) {
            ADD_FAILURE() << "emulator did not start (first line '" << first << "')";
            Stop();
        }
#endif
    }

    std::string ReadFirstLine(std::chrono::milliseconds bound) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            const ssize_t n = ::read(out_, &c, 1);
            if (n <= 0) break;  // the emulator ended
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    // One command, one response: data lines, then "OK" or "ERR ...".
    bool Converse(const std::string& command, std::vector<std::string>& lines, std::string& last) {
        if (pid_ <= 0) {
            ADD_FAILURE() << "emulator not running for '" << command << "'";
            return false;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", control_.c_str());
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ADD_FAILURE() << "control socket " << control_ << ": " << std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return false;
        }
        const std::string out = command + "\n";
        bool ok = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
        std::string in;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ok) {
            const auto nl = in.find('\n');
            if (nl != std::string::npos) {
                std::string line = in.substr(0, nl);
                in.erase(0, nl + 1);
                if (line == "OK" || line.rfind("ERR", 0) == 0) {
                    last = line;
                    break;
                }
                lines.push_back(line);
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            if (std::chrono::steady_clock::now() >= end) ok = false;
            else if (::poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) ok = false;
                else in.append(buf, static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        if (!ok) ADD_FAILURE() << "no response from the emulator to '" << command << "'";
        return ok;
    }

    // The emulator writes \\ \r \n \t and \xNN for bytes that would break a line.
    static std::string Unescape(const std::string& s) {
        auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 >= s.size()) {
                out += s[i];
                continue;
            }
            const char e = s[++i];
            if (e == 'r') out += '\r';
            else if (e == 'n') out += '\n';
            else if (e == 't') out += '\t';
            else if (e == 'x' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
                out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
                i += 2;
            } else out += e;
        }
        return out;
    }

    TempDir dir_;
    std::string link_;
    std::string control_;
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace qv::test
