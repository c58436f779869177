// The POSIX backend on a real pseudo-terminal pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix_serial_port.h"

namespace qv {
namespace {

class PtyPair : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        slavePath = name;
        // Settings the port is found with: canonical, echo on, 9600 baud.
        termios tio{};
        ASSERT_EQ(::tcgetattr(slave, &tio), 0);
        tio.c_lflag |= ICANON | ECHO;
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &tio), 0);
        original = tio;
    }
    void TearDown() override {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    termios Current() const {
        termios tio{};
        ::tcgetattr(slave, &tio);
        return tio;
    }
    std::string ReadMaster(std::size_t n) {
        std::string out(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = ::read(master, out.data() + got, n - got);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }

    int master = -1, slave = -1;
    std::string slavePath;
    termios original{};
};

TEST_F(PtyPair, AppliesRaw57600AndRestoresTheOldSettingsOnClose) {
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(slavePath)) << port.LastErrorText();
    SerialPort::Settings saved;
    ASSERT_TRUE(port.ReadSettings(saved));
    ASSERT_TRUE(port.ApplySettings(port.ProtocolSettings()));

    termios now = Current();
    EXPECT_EQ(::cfgetospeed(&now), B57600);
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(now.c_cflag & PARENB);
    EXPECT_FALSE(now.c_cflag & CSTOPB);
    EXPECT_FALSE(now.c_cflag & CRTSCTS);
    EXPECT_FALSE(now.c_iflag & (IXON | IXOFF | ICRNL));
    EXPECT_FALSE(now.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(now.c_oflag & OPOST);

    port.DropDtr();  // refused by a pseudo-terminal, and harmless
    port.DropRts();
    ASSERT_TRUE(port.ApplySettings(saved));
    ASSERT_TRUE(port.Close());
    now = Current();
    EXPECT_EQ(::cfgetospeed(&now), B9600);
    EXPECT_TRUE(now.c_lflag & ICANON);
    EXPECT_TRUE(now.c_lflag & ECHO);
}

TEST_F(PtyPair, WritesExactBytesAndCountsWaitingOnes) {
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(slavePath));
    ASSERT_TRUE(port.ApplySettings(port.ProtocolSettings()));
    ASSERT_TRUE(port.Write("UC?\r\n", 3000));
    EXPECT_EQ(ReadMaster(5), "UC?\r\n");

    std::size_t waiting = 99;
    std::uint32_t flags = 0;
    ASSERT_TRUE(port.BytesWaiting(waiting, flags));
    EXPECT_EQ(waiting, 0u);
    ASSERT_EQ(::write(master, "UC1240\r\n", 8), 8);
    for (int i = 0; i < 200 && waiting < 8; ++i) {
        ::usleep(1000);
        ASSERT_TRUE(port.BytesWaiting(waiting, flags));
    }
    EXPECT_EQ(waiting, 8u);
    EXPECT_EQ(port.Read(waiting), "UC1240\r\n");
    ASSERT_TRUE(port.BytesWaiting(waiting, flags));
    EXPECT_EQ(waiting, 0u);
    EXPECT_EQ(port.Read(0), "");
}

TEST_F(PtyPair, SecondOpenOfTheSamePortIsRefusedWithTheSystemText) {
    PosixSerialPort first, second;
    ASSERT_TRUE(first.Open(slavePath));
    EXPECT_FALSE(second.Open(slavePath));
    EXPECT_EQ(second.LastErrorText(), std::strerror(EWOULDBLOCK));
    EXPECT_FALSE(second.IsOpen());
    ASSERT_TRUE(first.Close());
    EXPECT_TRUE(second.Open(slavePath)) << second.LastErrorText();
}

TEST_F(PtyPair, MissingDeviceGivesTheSystemText) {
    PosixSerialPort port;
    EXPECT_FALSE(port.Open("/dev/qv-no-such-port"));
    EXPECT_EQ(port.LastErrorText(), std::strerror(ENOENT));
}

TEST_F(PtyPair, HungUpLineFailsTheStatusRead) {
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(slavePath));
    ::close(slave);
    slave = -1;
    ::close(master);
    master = -1;
    std::size_t waiting = 0;
    std::uint32_t flags = 0;
    EXPECT_FALSE(port.BytesWaiting(waiting, flags));
    EXPECT_FALSE(port.LastErrorText().empty());
}

}  // namespace
}  // namespace qv
