// A program run as a child process with a chosen environment and, when the test
// runs as root, optionally as an unprivileged user; its standard output and
// error go to files that the test reads afterwards. Header only.
//
//     ChildProcess run({QV_PROGRAM_PATH, "--version"}, EnvironmentWithout({"DISPLAY"}));
//     EXPECT_EQ(run.Wait(), 0);
//     EXPECT_EQ(run.Out(), "...");
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace qv::test {

// An unprivileged user to run as, when the test runs as root.
struct RunAs {
    uid_t uid;
    gid_t gid;
};

// "nobody" when the test runs as root and the user exists; otherwise none.
inline std::optional<RunAs> UnprivilegedUser() {
    if (::geteuid() != 0) return std::nullopt;
    const passwd* user = ::getpwnam("nobody");
    if (!user) return std::nullopt;
    return RunAs{user->pw_uid, user->pw_gid};
}

// This process's environment with the given variables set (a value) or removed
// (no value).
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (changes.count(text.substr(0, text.find('='))) == 0) result.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value) result.push_back(name + "=" + *value);
    return result;
}

class ChildProcess {
public:
    ChildProcess(std::vector<std::string> args, std::vector<std::string> environment,
                 std::optional<RunAs> user = std::nullopt) {
        out_ = (dir_.path / "stdout").string();
        err_ = (dir_.path / "stderr").string();
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);

        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // A test program that dies must not leave the child behind.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || err < 0) ::_exit(126);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0))
                ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the end; the exit status, or -1 when it did not end by itself
    // within the bound (or ended by a signal).
    int Wait(std::chrono::seconds bound = std::chrono::seconds(30)) {
        if (pid_ <= 0) return -1;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + bound;
        while (::waitpid(pid_, &status, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() >= end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Sends the signal, then waits for the end as Wait does.
    int Stop(int signal, std::chrono::seconds bound = std::chrono::seconds(30)) {
        if (pid_ > 0) ::kill(pid_, signal);
        return Wait(bound);
    }

    std::string Out() const { return ReadAll(out_); }
    std::string Err() const { return ReadAll(err_); }

private:
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir dir_;
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
};

}  // namespace qv::test
