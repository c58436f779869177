// The command-line program as a child process, started from a copy in a folder of
// its own, so that its configuration file and trace log lie in that folder and
// no developer's saved settings reach the test.
//
//     CliProgram cli;                                   // copies QV_CLI_PATH
//     cli.WriteConfiguration("[COMPORT]\nNAME=...\n");  // optional
//     CliResult r = cli.Run({"status", "--port", emu.LinkPath()});
//     EXPECT_EQ(r.exitCode, 0);
//
// For runs that are stopped by a signal, Start returns a running child that can
// be watched (its standard output so far) and signalled. Header only.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {

struct CliResult {
    int exitCode = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct CliStartOptions {
    std::optional<std::string> input;      // standard input; none: /dev/null
    std::optional<rlim_t> fileSizeLimit;   // makes writes beyond it fail as on a full disk
    std::optional<std::string> output;     // a file as standard output (/dev/full); none: a pipe the test reads
    std::optional<std::filesystem::path> workingDirectory;  // none: the test's own
    std::optional<std::string> timeZone;   // TZ, for example "XST-5:30"; none: the test's own
};

class CliChild {
public:
    CliChild(const std::vector<std::string>& args, const CliStartOptions& options) { Start(args, options); }
    ~CliChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {out_, err_})
            if (fd >= 0) ::close(fd);
    }
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    // Collects output until the condition on standard output holds, the child ends
    // or the bound has passed.
    bool WaitForOutput(const std::function<bool(const std::string&)>& condition,
                       std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        return WaitFor(result_.out, condition, bound);
    }
    bool WaitForError(const std::function<bool(const std::string&)>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        return WaitFor(result_.err, condition, bound);
    }

    void Signal(int signal) {
        if (pid_ > 0) ::kill(pid_, signal);
    }

    // The reader of standard output goes away, as `head` does once it has read
    // enough: the program's next write fails with EPIPE.
    void CloseOutput() {
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

    // Waits for the end (killing the child after the bound) and returns everything.
    CliResult Finish(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (Collect(100)) {
            if (std::chrono::steady_clock::now() >= end) {
                ADD_FAILURE() << "the program did not end";
                ::kill(pid_, SIGKILL);
                break;
            }
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return result_;
    }

    const std::string& Out() const { return result_.out; }
    const std::string& Err() const { return result_.err; }

private:
    bool WaitFor(const std::string& stream, const std::function<bool(const std::string&)>& condition,
                 std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!condition(stream)) {
            if (std::chrono::steady_clock::now() >= end || !Collect(100)) return condition(stream);
        }
        return true;
    }

    void Start(const std::vector<std::string>& args, const CliStartOptions& options) {
        int outPipe[2], errPipe[2], inPipe[2];
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(inPipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        std::vector<std::string> argStrings = args;
        std::vector<char*> argv;
        for (std::string& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(options.input ? inPipe[0] : ::open("/dev/null", O_RDONLY), STDIN_FILENO);
            ::dup2(options.output ? ::open(options.output->c_str(), O_WRONLY) : outPipe[1], STDOUT_FILENO);
            if (options.workingDirectory && ::chdir(options.workingDirectory->c_str()) != 0) ::_exit(126);
            if (options.timeZone) ::setenv("TZ", options.timeZone->c_str(), 1);
            ::dup2(errPipe[1], STDERR_FILENO);
            if (options.fileSizeLimit) {
                ::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = *options.fileSizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        ::close(inPipe[0]);
        if (options.input) {
            const std::string& text = *options.input;
            [[maybe_unused]] const ssize_t n = ::write(inPipe[1], text.data(), text.size());
        }
        ::close(inPipe[1]);
        out_ = outPipe[0];
        err_ = errPipe[0];
    }

    // Reads what the child wrote within ms; false once both pipes have ended.
    bool Collect(int ms) {
        pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        int open = 0;
        for (auto& f : p) open += f.fd >= 0;
        if (open == 0) return false;
        if (::poll(p, 2, ms) <= 0) return true;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            int& fd = i == 0 ? out_ : err_;
            if (n <= 0) {
                ::close(fd);
                fd = -1;
            } else {
                (i == 0 ? result_.out : result_.err).append(buf, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    CliResult result_;
};

// Standard error without record's notice of an interval its steps cannot keep
// ("a line every 0.9 s: ..."), for tests of other complaints that record at an
// interval shorter than a step of their instrument.
inline std::string WithoutPaceNotice(const std::string& err) {
    std::string out;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(start, 13, "a line every ") != 0) out += err.substr(start, end - start);
        start = end;
    }
    return out;
}

class CliProgram {
public:
    CliProgram() : program_(dir_.path / "quorvantidel-cli") {
#ifdef QV_CLI_PATH
        std::filesystem::copy_file(QV_CLI_PATH, program_);
#else
        ADD_FAILURE() << "QV_CLI_PATH is not defined for this test program";
#endif
    }

    const std::filesystem::path& Folder() const { return dir_.path; }
    std::filesystem::path ConfigurationFile() const { return dir_.path / "quorvantidel.ini"; }
    std::filesystem::path TraceLog() const { return dir_.path / "quorvantidel-cli.err"; }

    void WriteConfiguration(const std::string& text) { std::ofstream(ConfigurationFile()) << text; }

    std::unique_ptr<CliChild> Start(std::vector<std::string> args, const CliStartOptions& options = {}) {
        args.insert(args.begin(), program_.string());
        return std::make_unique<CliChild>(args, options);
    }

    CliResult Run(const std::vector<std::string>& args, const CliStartOptions& options = {}) {
        return Start(args, options)->Finish();
    }

private:
    TempDir dir_;
    std::filesystem::path program_;
};

}  // namespace qv::test
