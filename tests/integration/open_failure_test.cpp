// Devices that cannot be opened, on this machine's own devices: the message starts
// as it always has ("Can't open", the name, the system's text) and then names the
// cause and the remedy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"
#include "platform/posix_serial_port.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Opens the port with the real backend and returns the messages shown, one per line
// of the result; no gtest checks here, so that a child process can run it.
std::string OpenMessages(const std::string& name) {
    PosixSerialPort port;
    VirtualClock clock;
    RecordingHost host;
    TSLDriver driver(port, clock, host);
    driver.Open(name);
    std::string all;
    for (const std::string& m : host.messages) all += m + "\n";
    return driver.DeviceValid ? "(identified)" : all;
}

class OpenFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        int slave = -1;
        char name[256];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);  // only the other program's descriptor stays open on it
        ptyPath = name;
    }
    void TearDown() override {
        for (pid_t holder : holders) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        ::close(master);
    }

    // Another program (sleep) that has the pseudo-terminal open, and locked if
    // asked; returns its PID once sleep runs, so that /proc shows it under its own name.
    pid_t HoldPty(bool lock) {
        int execd[2];
        if (::pipe2(execd, O_CLOEXEC) != 0) return -1;
        const pid_t holder = ::fork();
        if (holder == 0) {
            const int fd = ::open(ptyPath.c_str(), O_RDWR | O_NOCTTY);  // inherited by sleep
            if (fd < 0 || (lock && ::flock(fd, LOCK_EX | LOCK_NB) != 0)) ::_exit(1);
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(execd[1]);
        char byte;
        const bool execed = ::read(execd[0], &byte, 1) == 0;  // the exec closed it
        ::close(execd[0]);
        holders.push_back(holder);
        const bool running = ::waitpid(holder, nullptr, WNOHANG) == 0;
        return execed && running ? holder : -1;
    }

    static std::vector<std::string> Texts(const std::vector<PortHolder>& holders) {
        std::vector<std::string> out;
        for (const PortHolder& h : holders) out.push_back(h.name + " " + std::to_string(h.pid));
        return out;
    }

    // The open as the user nobody, in a child process; its messages.
    std::string OpenMessagesAsNobody(const std::string& name) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) return "(no user nobody)";
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        int out[2];
        if (::pipe(out) != 0) return "(no pipe)";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(out[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
            const std::string messages = OpenMessages(name);
            const bool written = ::write(out[1], messages.data(), messages.size()) == static_cast<ssize_t>(messages.size());
            ::_exit(written ? 0 : 3);
        }
        ::close(out[1]);
        std::string messages;
        char buffer[512];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) messages.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? messages : "(the child failed)";
    }

    int master = -1;
    std::string ptyPath;
    std::vector<pid_t> holders;
    TempDir dir;
};

TEST_F(OpenFailureTest, ADeviceThatDoesNotExist) {
    const std::string path = (dir.path / "ttyUSB7").string();
    const std::string messages = OpenMessages(path);
    EXPECT_THAT(messages, StartsWith("Can't open " + path + "  \rNo such file or directory"));
    EXPECT_THAT(messages, HasSubstr(path + " does not exist: is the instrument plugged in and switched on?"));
}

TEST_F(OpenFailureTest, SomethingThatIsNoSerialPort) {
    const std::string path = dir.path.string();
    const std::string messages = OpenMessages(path);
    EXPECT_THAT(messages, StartsWith("Can't open " + path + "  \rNot a serial port"));
    EXPECT_THAT(messages, HasSubstr(path + " is not a serial port: choose the instrument's port"));
}

// Two programs have the device open and one of them locks it: that one keeps
// others out and is the one named.
TEST_F(OpenFailureTest, ADeviceInUseNamesTheProgramThatLocksIt) {
    const pid_t opener = HoldPty(false);
    const pid_t locker = HoldPty(true);
    ASSERT_GT(opener, 0);
    ASSERT_GT(locker, 0);
    const std::string messages = OpenMessages(ptyPath);
    EXPECT_THAT(messages, StartsWith("Can't open " + ptyPath + "  \rResource temporarily unavailable"));
    EXPECT_THAT(messages, HasSubstr(ptyPath + " is in use by another program: sleep (PID " + std::to_string(locker) +
                                    "). Close it and try again."));
}

// Where no lock tells which program keeps others out (a device opened
// exclusively by a program that does not lock), every program that has it open is named.
TEST_F(OpenFailureTest, EveryProgramThatHasTheDeviceOpenIsFound) {
    const pid_t first = HoldPty(false);
    const pid_t second = HoldPty(false);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const std::string link = (dir.path / "instrument").string();
    ASSERT_EQ(::symlink(ptyPath.c_str(), link.c_str()), 0);
    const std::vector<std::string> expected{"sleep " + std::to_string(std::min(first, second)),
                                            "sleep " + std::to_string(std::max(first, second))};  // in PID order
    EXPECT_EQ(Texts(FindPortHolders(ptyPath)), expected);
    EXPECT_EQ(Texts(FindPortHolders(link)), expected) << "through a link";
    EXPECT_TRUE(FindLockHolders(ptyPath).empty());
    EXPECT_TRUE(FindPortHolders((dir.path / "gone").string()).empty());
}

// The usual case on Linux: the device belongs to the group dialout and the user is
// not in it. The device here is a pseudo-terminal handed to root:dialout 0660 and
// opened by the user nobody.
TEST_F(OpenFailureTest, NoPermissionNamesTheGroupToJoin) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the device to a group and open it as another user";
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "no group dialout on this machine";
    ASSERT_EQ(::chown(ptyPath.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(ptyPath.c_str(), 0660), 0);

    const std::string messages = OpenMessagesAsNobody(ptyPath);
    EXPECT_THAT(messages, StartsWith("Can't open " + ptyPath + "  \rPermission denied"));
    EXPECT_THAT(messages, HasSubstr("You have no permission to use " + ptyPath + ": it belongs to the group 'dialout'. "
                                    "Add your user to the group 'dialout' (sudo usermod -aG dialout $USER), then "
                                    "log in again."));
}

}  // namespace
}  // namespace qv::test
