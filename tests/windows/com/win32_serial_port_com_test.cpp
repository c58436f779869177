// The Win32 serial port and the driver on a real COM port under wine: the port
// named by QV_TEST_PORT leads to the Linux emulator's pseudo-terminal, started
// with --remote; QV_TEST_EMULATOR_LOG is the emulator's log of what it received.
// Waits are generous bounds on conditions; no test asserts how long anything took.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "driver/commands.h"
#include "driver/uSLDriverUnit.h"
#include "platform/clock.h"
#include "platform/fakes/recording_host.h"
#include "platform/win32_port_list.h"
#include "platform/win32_serial_port.h"

namespace qv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Exercises the serial port class on its own and then the driver on top of it, against an emulator
// that answers over a real COM port. ComPortTest reads the port's name from the environment and
// polls for replies; ComDriverTest adds a driver whose messages land in a recording host. What the
// emulator received is read back from its log file. The emulator keeps its remote or local mode
// from one Open to the next, so the order of the driver tests matters.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The lines the emulator received, oldest first ("<ms> < line" in its log).
std::vector<std::string> ReceivedLines() {
    // Opened anew on each call, so the result holds what the log contains at that moment; a file
    // that cannot be opened gives an empty list.
    std::ifstream log(Environment("QV_TEST_EMULATOR_LOG"));
    std::vector<std::string> lines;
    for (std::string entry; std::getline(log, entry);) {
        const auto mark = entry.find(" < ");
        // Skips the three characters of the mark itself; log lines without it are left out.
        if (mark != std::string::npos) lines.push_back(entry.substr(mark + 3));
    }
    return lines;
}

class ComPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        portName = Environment("QV_TEST_PORT");
        // A fatal failure in SetUp keeps the test body from running, so no test tries to open a
        // port with an empty name.
        ASSERT_FALSE(portName.empty()) << "QV_TEST_PORT names no COM port (run through ctest)";
        ASSERT_FALSE(Environment("QV_TEST_EMULATOR_LOG").empty());
    }
    // Polls the port until at least n bytes wait or 3 s have passed.
    std::size_t WaitForBytes(Win32SerialPort& port, std::size_t n) {
        std::size_t waiting = 0;
        std::uint32_t flags = 0;
        // 300 turns of 10 ms make the 3 s. A failing BytesWaiting ends the wait early, so callers
        // compare the returned count with the one they need.
        for (int i = 0; i < 300; ++i) {
            if (!port.BytesWaiting(waiting, flags) || waiting >= n) break;
            clock.Sleep(10);
        }
        return waiting;
    }
    static Win32SerialPort::LineSettings Decoded(const SerialPort::Settings& settings) {
        Win32SerialPort::LineSettings line{};
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
        // void; after a failure the caller goes on with whatever line holds.
        EXPECT_TRUE(Win32SerialPort::Decode(settings, line));
        return line;
    }

    std::string portName;
    SystemClock clock;
};

TEST_F(ComPortTest, TheMappedPortIsListedAndTheListOpensItThroughTheDeviceNamespace) {
    EXPECT_THAT(QueryComPorts(), Contains(portName));
    Win32PortLister lister;
    const std::vector<PortEntry> entries = lister.ListPorts();
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const PortEntry& e) { return e.name == portName; });
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(entry->path, "\\\\.\\" + portName);
    EXPECT_EQ(DescribePort(*entry), portName) << "Windows tells nothing more about the port";
}

TEST_F(ComPortTest, PortWritesExactBytesAndReadsWhatIsWaiting) {
    Win32SerialPort port;
    ASSERT_TRUE(port.Open(DevicePathForPortName(portName))) << port.LastErrorText();
    ASSERT_TRUE(port.ApplySettings(port.ProtocolSettings())) << port.LastErrorText();
    EXPECT_NE(port.Handle(), -1);

    ASSERT_TRUE(port.Write("I\r\n", 2000)) << port.LastErrorText();
    const std::string reply = "I:QVM-Q:12:123456\r\n";
    const std::size_t waiting = WaitForBytes(port, reply.size());
    // Has to be exact: more bytes than the 19 of the reply would mean the emulator sent something
    // else as well.
    ASSERT_EQ(waiting, reply.size());
    EXPECT_EQ(port.Read(waiting), reply);

    // Starts at 99 so that the zeros expected below must have been written by BytesWaiting.
    std::size_t after = 99;
    std::uint32_t flags = 99;
    ASSERT_TRUE(port.BytesWaiting(after, flags));
    EXPECT_EQ(after, 0u);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(port.Read(0), "");

    port.DropDtr();  // a pseudo-terminal has no modem lines: refused, and harmless
    port.DropRts();
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Handle(), -1);
}

// The wait of fast replies: a one-byte read under time-outs of its own, whose
// byte is held and handed out first, so the reply comes whole and the port's
// time-outs are its own again afterwards.
TEST_F(ComPortTest, WaitingForBytesLosesNoByteAndLeavesTheTimeOutsAsTheyWere) {
    Win32SerialPort port;
    ASSERT_TRUE(port.Open(DevicePathForPortName(portName))) << port.LastErrorText();
    ASSERT_TRUE(port.ApplySettings(port.ProtocolSettings())) << port.LastErrorText();
    // Must come before the request is written, while the line is still silent.
    EXPECT_FALSE(port.WaitForBytes(20)) << "nothing asked, nothing came";

    ASSERT_TRUE(port.Write("I\r\n", 2000)) << port.LastErrorText();
    std::string reply;
    // The reply may arrive in pieces, so each turn appends what is waiting until the line feed is
    // there. A wait that times out only uses up one of the 100 turns.
    for (int i = 0; i < 100 && reply.find('\n') == std::string::npos; ++i) {
        if (!port.WaitForBytes(3000)) continue;
        std::size_t waiting = 0;
        std::uint32_t flags = 0;
        ASSERT_TRUE(port.BytesWaiting(waiting, flags)) << port.LastErrorText();
        // The wait has already taken one byte from the system's queue; BytesWaiting has to add it,
        // or a lone byte would show as 0 and never be read.
        ASSERT_GT(waiting, 0u) << "the byte that ended the wait is counted";
        reply += port.Read(waiting);
    }
    EXPECT_EQ(reply, "I:QVM-Q:12:123456\r\n");
    SerialPort::Settings now;
    ASSERT_TRUE(port.ReadSettings(now));
    // 500 ms are the protocol's own values; others here would mean that the time-outs of the wait
    // had stayed in force.
    EXPECT_EQ(Decoded(now).timeouts.ReadIntervalTimeout, 500u);
    EXPECT_EQ(Decoded(now).timeouts.ReadTotalTimeoutConstant, 500u);
    EXPECT_TRUE(port.Close());
}

TEST_F(ComPortTest, PortAppliesTheInstrumentSettingsAndPutsBackTheOnesItFound) {
    Win32SerialPort port;
    ASSERT_TRUE(port.Open(DevicePathForPortName(portName))) << port.LastErrorText();
    // The port as another program left it: 9600 baud, short time-outs.
    SerialPort::Settings found;
    ASSERT_TRUE(port.ReadSettings(found));
    Win32SerialPort::LineSettings other = Decoded(found);
    other.dcb.BaudRate = 9600;
    // In the order of the Windows structure: read interval 10, read multiplier 0, read constant
    // 20, write multiplier 0, write constant 30. They differ from the protocol's 500, so a restore
    // that did nothing would show.
    other.timeouts = COMMTIMEOUTS{10, 0, 20, 0, 30};
    ASSERT_TRUE(port.ApplySettings(Win32SerialPort::Encode(other))) << port.LastErrorText();

    // Taken after the change to 9600 baud and before the protocol settings, so this is the state
    // that must come back.
    SerialPort::Settings saved;
    ASSERT_TRUE(port.ReadSettings(saved));
    ASSERT_TRUE(port.ApplySettings(port.ProtocolSettings())) << port.LastErrorText();
    SerialPort::Settings now;
    ASSERT_TRUE(port.ReadSettings(now));
    const Win32SerialPort::LineSettings applied = Decoded(now);
    EXPECT_EQ(applied.dcb.BaudRate, 57600u);
    EXPECT_EQ(applied.dcb.ByteSize, 8);
    EXPECT_EQ(applied.dcb.Parity, NOPARITY);
    EXPECT_EQ(applied.dcb.StopBits, ONESTOPBIT);
    // Flow control is off in both directions, by CTS as well as by XON/XOFF characters.
    EXPECT_EQ(applied.dcb.fOutxCtsFlow, 0u);
    EXPECT_EQ(applied.dcb.fOutX, 0u);
    EXPECT_EQ(applied.dcb.fInX, 0u);
    EXPECT_EQ(applied.timeouts.ReadIntervalTimeout, 500u);
    EXPECT_EQ(applied.timeouts.WriteTotalTimeoutConstant, 500u);
    EXPECT_EQ(applied.timeouts.WriteTotalTimeoutMultiplier, 500u);

    ASSERT_TRUE(port.ApplySettings(saved));
    ASSERT_TRUE(port.ReadSettings(now));
    const Win32SerialPort::LineSettings restored = Decoded(now);
    EXPECT_EQ(restored.dcb.BaudRate, 9600u);
    EXPECT_EQ(restored.timeouts.ReadIntervalTimeout, 10u);
    EXPECT_EQ(restored.timeouts.ReadTotalTimeoutConstant, 20u);
    EXPECT_EQ(restored.timeouts.WriteTotalTimeoutConstant, 30u);

    // A write under other time-outs is still bounded by the caller's limit, and
    // the port's own record is left as it was.
    ASSERT_TRUE(port.Write("I\r\n", 2000)) << port.LastErrorText();
    ASSERT_TRUE(port.ReadSettings(now));
    // Still the 30 ms restored above, not the 2000 ms limit handed to Write.
    EXPECT_EQ(Decoded(now).timeouts.WriteTotalTimeoutConstant, 30u);
    const std::string reply = "I:QVM-Q:12:123456\r\n";
    EXPECT_EQ(WaitForBytes(port, reply.size()), reply.size());
    EXPECT_EQ(port.Read(reply.size()), reply);

    // Leaves the port with the protocol settings and not at 9600 baud.
    ASSERT_TRUE(port.ApplySettings(port.ProtocolSettings()));
    EXPECT_TRUE(port.Close());
}

class ComDriverTest : public ComPortTest {
protected:
    ComDriverTest() : driver(port, clock, host) {}
    // Also runs after a failed assertion, so a port left open does not block the next test. A
    // handle of -1 means the driver is already closed.
    void TearDown() override {
        if (driver.PortHandle != -1) driver.Close();
    }
    Win32SerialPort port;
    RecordingHost host;
    // Declared last because it is built from port and host: members are constructed in this order
    // and destroyed in reverse.
    TSLDriver driver;
};

TEST_F(ComDriverTest, WithFastRepliesTheDriverIdentifiesAndQueriesAlike) {
    // Set before Open so that the identification already runs with fast replies.
    driver.FastReplies = true;
    driver.Open(portName);
    ASSERT_TRUE(driver.DeviceValid) << (host.messages.empty() ? "" : host.messages.front());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(driver.ChannelCount, 4);
    driver.Request(cmd::ModeQuery());
    // Open does not switch the mode, as the end of the next test shows, so this needs an emulator
    // still in the remote mode it was started in.
    EXPECT_TRUE(driver.RemoteMode);
    for (int i = 0; i < 5; ++i) {
        driver.Request(cmd::TemperatureAndPower());
        EXPECT_EQ(driver.Temperature, 25);
        driver.Request(cmd::MonitorParameter(4, 5));
        EXPECT_GT(driver.Channel(4).MonitorTable[5].Value, 0);
    }
    EXPECT_TRUE(driver.DeviceValid);
    driver.Release();  // the instrument stays under remote control for the tests after this one
}

TEST_F(ComDriverTest, DriverIdentifiesQueriesAndControlsTheInstrumentThenHandsItBack) {
    driver.Open(portName);
    ASSERT_TRUE(driver.DeviceValid) << (host.messages.empty() ? "" : host.messages.front());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(driver.ModelName, "QVM-Q");
    EXPECT_EQ(driver.ChannelCount, 4);
    EXPECT_EQ(driver.SerialNumber, "123456");
    // The emulator identifies itself with I:QVM-Q:12:123456; the 12 becomes 1.2, and model and
    // serial number are taken as they stand.
    EXPECT_EQ(driver.FirmwareVersion, "1.2");

    driver.Request(cmd::ModeQuery());
    EXPECT_TRUE(driver.RemoteMode);
    driver.Request(cmd::SetAttenuation(3));
    EXPECT_EQ(driver.Attenuation, 3);
    driver.Request(cmd::ChannelStates());
    EXPECT_FALSE(driver.InterlockOpen);
    EXPECT_TRUE(driver.Channel(1).Enabled);
    EXPECT_TRUE(driver.Channel(4).Enabled);
    driver.Request(cmd::TemperatureAndPower());
    EXPECT_EQ(driver.Temperature, 25);

    driver.Close();
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_FALSE(driver.DeviceValid);
    const std::vector<std::string> received = ReceivedLines();
    // Stops the test here when the log is empty, since back() on an empty vector is undefined.
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), "ML") << "Close hands the instrument back to local control";

    // The port is free again: a second Open identifies the instrument anew.
    driver.Open(portName);
    EXPECT_TRUE(driver.DeviceValid);
    driver.Request(cmd::ModeQuery());
    EXPECT_FALSE(driver.RemoteMode) << "still under the local control Close left it in";
}

TEST_F(ComDriverTest, PortThatIsNotThereIsReportedWithTheSystemText) {
    driver.Open("COM198");
    ASSERT_EQ(host.messages.size(), 1u);
    // rfind with position 0 compares only at the start, so this asks whether the message begins
    // with the text.
    EXPECT_EQ(host.messages[0].rfind("Can't open COM198  \r", 0), 0u) << host.messages[0];
    // The system's wording depends on the language of Windows, so only its presence is checked.
    EXPECT_GT(host.messages[0].size(), std::string("Can't open COM198  \r").size());
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_EQ(driver.PortHandle, -1);
}

}  // namespace
}  // namespace qv
