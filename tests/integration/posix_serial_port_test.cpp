// The POSIX backend on a real pseudo-terminal pair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Exercises the serial port backend on a pseudo-terminal whose master end plays the instrument,
// while the port under test opens the slave end by its path. The fixture keeps a slave descriptor
// of its own, through which it sees the line settings and keeps the terminal alive after the port
// closes. The first tests drive the port directly: settings, transfer, waiting, refusal and
// hang-up. The later ones put the driver on top, once through a wrapper that records calls and
// once with paths that are no terminals.
class PtyPair : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        slavePath = name;
        // Settings the port is found with: canonical, echo on, 9600 baud.
        termios tio{};
        ASSERT_EQ(::tcgetattr(slave, &tio), 0);
        // The opposite of what the protocol needs, so that both the change to raw mode and the
        // return to the old settings can be seen.
        tio.c_lflag |= ICANON | ECHO;
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &tio), 0);
        original = tio;
    }
    // A test that closes an end itself sets its descriptor to -1, so that it is not closed twice;
    // by then the number could belong to another file.
    void TearDown() override {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    // Line settings belong to the terminal and not to a descriptor, so the fixture's slave shows
    // what the port applied, even after the port has closed.
    termios Current() const {
        termios tio{};
        ::tcgetattr(slave, &tio);
        return tio;
    }
    // A single read may return only part of the bytes, so it goes on until n have come. Ask for no
    // more than was sent: with the slave open, a read with nothing waiting blocks. End of file or
    // an error gives a shorter string.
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
    // Has to come before ApplySettings, since the caller and not the port keeps the old settings
    // for restoring.
    ASSERT_TRUE(port.ReadSettings(saved));
    ASSERT_TRUE(port.ApplySettings(port.ProtocolSettings()));

    termios now = Current();
    EXPECT_EQ(::cfgetospeed(&now), B57600);
    // CSIZE is a field of several bits, so it is masked and compared as a whole; testing for CS8
    // as a flag would not tell the sizes apart.
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(now.c_cflag & PARENB);
    EXPECT_FALSE(now.c_cflag & CSTOPB);
    EXPECT_FALSE(now.c_cflag & CRTSCTS);
    // ICRNL would turn the "\r" of a reply into "\n", and XON/XOFF would swallow two byte values;
    // the check fails if any one of the three is set.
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
    // Output processing could turn "\n" into "\r\n", and the five bytes read would then be
    // "UC?\r\r".
    EXPECT_EQ(ReadMaster(5), "UC?\r\n");

    // Starts at 99 so that the 0 below can only come from the call.
    std::size_t waiting = 99;
    std::uint32_t flags = 0;
    ASSERT_TRUE(port.BytesWaiting(waiting, flags));
    EXPECT_EQ(waiting, 0u);
    ASSERT_EQ(::write(master, "UC1240\r\n", 8), 8);
    // The bytes may take a moment to cross the terminal, so the count is polled for about 200 ms
    // at least before the test gives up.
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

// The wait of fast replies: it sleeps in poll until bytes come, takes none of
// them, and wakes for a line that hangs up, so the status read can tell it.
TEST_F(PtyPair, WaitingForBytesWakesForBytesAndForAHangUpAndTakesNothing) {
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(slavePath));
    ASSERT_TRUE(port.ApplySettings(port.ProtocolSettings()));
    EXPECT_FALSE(port.WaitForBytes(20)) << "nothing came";

    ASSERT_EQ(::write(master, "UC1\r\n", 5), 5);
    EXPECT_TRUE(port.WaitForBytes(10000));
    std::size_t waiting = 0;
    std::uint32_t flags = 0;
    for (int i = 0; i < 200 && waiting < 5; ++i) {  // a pty may hand the bytes over in parts
        ASSERT_TRUE(port.BytesWaiting(waiting, flags));
        if (waiting < 5) {
            // Bytes already waiting are enough for true, so this does not block while the rest is
            // still on its way.
            EXPECT_TRUE(port.WaitForBytes(10000));
        }
    }
    EXPECT_EQ(port.Read(waiting), "UC1\r\n") << "every byte is still there";
    EXPECT_FALSE(port.WaitForBytes(0)) << "all read";

    ::close(master);
    master = -1;
    // True does not promise bytes: nothing is left to read here, and it takes the failing
    // BytesWaiting after it to tell a hang-up from data.
    EXPECT_TRUE(port.WaitForBytes(10000)) << "the hang-up wakes the wait";
    EXPECT_FALSE(port.BytesWaiting(waiting, flags));
    EXPECT_TRUE(port.HungUp());
    port.Close();
    EXPECT_TRUE(port.WaitForBytes(10000)) << "a port not open has something to tell at once";
}

// The refusal holds between two port objects of one process too. A refused object stays usable:
// once the first has closed, the same second object opens the device.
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
    // Compared with strerror and not with a fixed text, as the wording depends on the system and
    // its locale.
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
    // Both ends are closed already, yet the answer is still false: HungUp reports what a status
    // read or a write has found and does not probe the line itself.
    EXPECT_FALSE(port.HungUp());
    EXPECT_FALSE(port.BytesWaiting(waiting, flags));
    EXPECT_FALSE(port.LastErrorText().empty());
    EXPECT_TRUE(port.HungUp());
    EXPECT_FALSE(port.Write("I\r\n", 100));
    EXPECT_TRUE(port.HungUp()) << "a write into the dead line says so too";
    port.Close();
    // Close clears the mark, so a hang-up does not cling to the object after its port is gone.
    EXPECT_FALSE(port.HungUp());
    EXPECT_EQ(port.Handle(), -1);
}

// The counterpart of the hang-up test: an idle line with no bytes waiting must not be taken for a
// dead one.
TEST_F(PtyPair, AnOpenLineIsNotHungUp) {
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(slavePath));
    std::size_t waiting = 0;
    std::uint32_t flags = 0;
    EXPECT_TRUE(port.BytesWaiting(waiting, flags));
    EXPECT_TRUE(port.Write("I\r\n", 100));
    EXPECT_FALSE(port.HungUp());
}

// The real port under the driver, with a record of the calls the driver makes.
class RecordedPort final : public SerialPort {
public:
    bool Open(const std::string& device) override { return Record("Open", port_.Open(device)); }
    bool IsOpen() const override { return port_.IsOpen(); }
    int Handle() const override { return port_.Handle(); }
    bool HungUp() const override { return port_.HungUp(); }
    bool ReadSettings(Settings& out) override { return Record("ReadSettings", port_.ReadSettings(out)); }
    bool ApplySettings(const Settings& settings) override {
        return Record("ApplySettings", port_.ApplySettings(settings));
    }
    Settings ProtocolSettings() const override { return port_.ProtocolSettings(); }
    // Passed on without a record, like Read and WaitForBytes, so that polling for replies does not
    // fill the list of calls.
    bool BytesWaiting(std::size_t& count, std::uint32_t& errorFlags) override {
        return port_.BytesWaiting(count, errorFlags);
    }
    std::string Read(std::size_t n) override { return port_.Read(n); }
    bool WaitForBytes(int timeoutMs) override { return port_.WaitForBytes(timeoutMs); }
    bool Write(const std::string& bytes, int timeoutMs) override { return Record("Write", port_.Write(bytes, timeoutMs)); }
    // Returns nothing, so the record shows that the call was made but not whether the terminal
    // refused it.
    void DropDtr() override {
        calls.push_back("DropDtr");
        port_.DropDtr();
    }
    void DropRts() override {
        calls.push_back("DropRts");
        port_.DropRts();
    }
    bool Close() override { return Record("Close", port_.Close()); }
    std::string LastErrorText() const override { return port_.LastErrorText(); }
    std::string OpenFailureAdvice() const override { return port_.OpenFailureAdvice(); }

    std::vector<std::string> calls;

private:
    // The real call is evaluated as the argument, so it has finished before its entry is added. A
    // failed write is listed as "Write refused", and the result goes back to the driver unchanged.
    bool Record(const char* call, bool ok) {
        calls.push_back(ok ? call : std::string(call) + " refused");
        return ok;
    }
    PosixSerialPort port_;
};

TEST_F(PtyPair, TheDriverDropsDtrAndRtsRightAfterOpeningAndThePtysRefusalIsIgnored) {
    // The identification is put on the line before the driver opens it, so nobody has to answer
    // while Open is running.
    ASSERT_EQ(::write(master, "I:QVM-D:12:123456\r\n", 19), 19);
    RecordedPort port;
    SystemClock clock;
    RecordingHost host;
    TSLDriver driver(port, clock, host);
    driver.Open(slavePath);
    // An ASSERT, because begin() + 4 below would run past the end of a shorter list.
    ASSERT_GE(port.calls.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(port.calls.begin(), port.calls.begin() + 4),
                ::testing::ElementsAre("Open", "DropDtr", "DropRts", "ReadSettings"));
    EXPECT_TRUE(driver.DeviceValid) << "the port works on after the refused modem-line calls";
    EXPECT_EQ(driver.ChannelCount, 2);
    EXPECT_TRUE(host.messages.empty());
    driver.Close();
}

// Paths that name no terminal: they are not ports, and nothing may be written to
// them (a file would take the commands as text and give its text back as replies).
struct NotAPortCase {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    // Called inside the test, because the temporary folder does not exist yet when the list of
    // cases is built.
    std::function<std::string(const std::filesystem::path& dir)> make;
    const char* contents;  // a regular file's text, which must stay as it is; nullptr otherwise
};

class NotAPort : public ::testing::TestWithParam<NotAPortCase> {
protected:
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    test::TempDir dir;
};

TEST_P(NotAPort, IsRefusedWithCantOpenAndNothingIsWritten) {
    const NotAPortCase& c = GetParam();
    const std::string path = c.make(dir.path);
    PosixSerialPort port;
    SystemClock clock;
    RecordingHost host;
    TSLDriver driver(port, clock, host);
    int identifications = 0;
    // Set before Open so that an identification made during the call would be counted.
    driver.OnDeviceChanged = [&](TSLDriver&) { ++identifications; };

    driver.Open(path);
    // ElementsAre with one matcher also demands that exactly one message was shown.
    EXPECT_THAT(host.messages, ::testing::ElementsAre(::testing::StartsWith("Can't open " + path + "  \rNot a serial port\r\r")));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_EQ(identifications, 0);
    // Only the regular file is read back; opening the named pipe for reading would block for want
    // of a writer.
    if (c.contents) {
        EXPECT_EQ(Contents(path), c.contents);
    }
}

// The regular file holds a well-formed identification, so a driver that took it for a port could
// find a valid instrument there. /dev/null is a character device like a real port, which shows
// that being one is not enough.
INSTANTIATE_TEST_SUITE_P(
    Paths, NotAPort,
    ::testing::Values(NotAPortCase{"RegularFile",
                                   [](const std::filesystem::path& dir) {
                                       const auto path = dir / "port";
                                       // The unnamed stream is destroyed at the end of the
                                       // statement, so the text is written out and the file closed
                                       // before the path is returned.
                                       std::ofstream(path, std::ios::binary) << "I:QVM-Q:12:123456\r\n";
                                       return path.string();
                                   },
                                   "I:QVM-Q:12:123456\r\n"},
                      NotAPortCase{"CharacterDeviceWithoutLineSettings",
                                   [](const std::filesystem::path&) { return std::string("/dev/null"); }, nullptr},
                      NotAPortCase{"NamedPipe",
                                   [](const std::filesystem::path& dir) {
                                       const auto path = dir / "pipe";
                                       ::mkfifo(path.c_str(), 0600);
                                       return path.string();
                                   },
                                   nullptr},
                      NotAPortCase{"Folder", [](const std::filesystem::path& dir) { return dir.string(); }, nullptr}),
    [](const ::testing::TestParamInfo<NotAPortCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
