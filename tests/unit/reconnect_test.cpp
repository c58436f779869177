#include <gtest/gtest.h>

#include <algorithm>

#include "driver/reconnect.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/serial_port.h"
#include "support/driver_fixture.h"

namespace qv::test {
namespace {

using ::testing::IsEmpty;

class ReconnectTest : public DriverFixture {
protected:
    std::vector<std::string> Opens() const {
        std::vector<std::string> out;
        for (const auto& c : port.Calls())
            if (c.rfind("Open ", 0) == 0) out.push_back(c.substr(5));
        return out;
    }
    void LoseLine() {
        port.HangUp();
        driver.GetLine();
        ASSERT_TRUE(driver.LinkLost);
    }
    // The device the driver opens for a port name on this system (/dev/ttyUSB0, \\.\ttyUSB0).
    static std::string Device(const std::string& name) { return DevicePathForPortName(name); }
    static PortEntry Usb(const std::string& name, const std::string& serial) {
        PortEntry e(name, Device(name));
        e.serialNumber = serial;
        return e;
    }

    FakePortLister lister;
    TReconnect reconnect{driver, clock, &lister};
};

TEST_F(ReconnectTest, TriesQuietlyEveryHalfSecondUntilTheInstrumentAnswers) {
    OpenIdentified();
    driver.ErrorLogEnabled = true;
    LoseLine();
    port.absentDevices = {Device("ttyUSB0")};
    const auto opensBefore = Opens().size();

    for (int tick = 0; tick < 100; ++tick) {  // 5 s of 50 ms ticks
        EXPECT_FALSE(reconnect.Tick());
        clock.Advance(50);
    }
    const auto tries = Opens().size() - opensBefore;
    EXPECT_GE(tries, 9u);
    EXPECT_LE(tries, 11u) << "about one try every 500 ms, not one a tick";
    EXPECT_THAT(host.messages, IsEmpty()) << "retries show no box";
    const std::string log = Log();
    EXPECT_EQ(log.find("Can't open"), std::string::npos);
    EXPECT_EQ(log.find("SendLine"), std::string::npos) << "nothing is sent while the device is absent";

    port.absentDevices.clear();
    port.Expect("I", "I:QVM-D:12:654321\r\n");
    bool back = false;
    for (int tick = 0; tick < 20 && !back; ++tick) {
        back = reconnect.Tick();
        clock.Advance(50);
    }
    ASSERT_TRUE(back);
    EXPECT_FALSE(driver.LinkLost);
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, 2);
    EXPECT_EQ(driver.SerialNumber, "654321");
    EXPECT_EQ(driver.PortName, "ttyUSB0");
    EXPECT_NE(Log().find("Device back on ttyUSB0"), std::string::npos);
    EXPECT_THAT(host.messages, IsEmpty());
}

// The retry interval runs on the monotonic clock: a wall clock set back while
// the instrument is away (a daylight-saving change, a time service) does not
// hold the next try back by that much, nor does one set forward hurry it.
TEST_F(ReconnectTest, RetriesEveryHalfSecondWhenTheWallClockIsSetBackOrForward) {
    OpenIdentified();
    LoseLine();
    port.absentDevices = {Device("ttyUSB0")};
    EXPECT_FALSE(reconnect.Tick());  // the first try

    for (const std::int64_t step : {std::int64_t{-3600 * 1000}, std::int64_t{3600 * 1000}}) {
        clock.StepWallClock(step);
        std::vector<int> triedAt;  // ms after the step
        for (int ms = 50; ms <= 1000; ms += 50) {
            clock.Advance(50);
            const auto before = Opens().size();
            EXPECT_FALSE(reconnect.Tick());
            if (Opens().size() > before) triedAt.push_back(ms);
        }
        EXPECT_EQ(triedAt, (std::vector<int>{500, 1000})) << "after a step of " << step << " ms";
    }
}

TEST_F(ReconnectTest, APortThatOpensButDoesNotAnswerIsGivenBack) {
    OpenIdentified();
    LoseLine();
    EXPECT_FALSE(reconnect.Tick());  // opens, asks "I", hears nothing
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_TRUE(driver.LinkLost);
    EXPECT_FALSE(driver.DeviceValid);
}

TEST_F(ReconnectTest, NothingIsTriedWhileConnectedOrForASimulation) {
    OpenIdentified();
    const auto opens = Opens().size();
    for (int tick = 0; tick < 20; ++tick) {
        EXPECT_FALSE(reconnect.Tick());
        clock.Advance(100);
    }
    EXPECT_EQ(Opens().size(), opens);
}

// A USB instrument plugged in again may come back under another name; its
// serial number finds it, and a port with another serial number is left alone.
TEST_F(ReconnectTest, AUsbInstrumentIsFoundByItsSerialNumberUnderAnotherName) {
    lister.entries = {Usb("ttyACM0", "QV0042"), Usb("ttyACM3", "OTHER1")};
    port.Arrive("I:QVM-S:12:000042\r\n");
    driver.Open("ttyACM0");
    ASSERT_TRUE(driver.DeviceValid);
    reconnect.Tick();
    EXPECT_EQ(reconnect.UsbSerial(), "QV0042");

    LoseLine();
    lister.entries = {Usb("ttyACM1", "QV0042"), Usb("ttyACM3", "OTHER1")};
    port.absentDevices = {Device("ttyACM0")};
    port.Expect("I", "I:QVM-S:12:000042\r\n");
    const auto opensBefore = Opens().size();
    EXPECT_TRUE(reconnect.Tick());

    const std::vector<std::string> all = Opens();
    const std::vector<std::string> opens(all.begin() + static_cast<long>(opensBefore), all.end());
    EXPECT_EQ(opens, (std::vector<std::string>{Device("ttyACM0"), Device("ttyACM1")}));
    EXPECT_EQ(port.OpenedDevice(), Device("ttyACM1"));
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.PortName, "ttyACM0") << "the saved name stays first for the next loss";
}

TEST_F(ReconnectTest, APortWithoutUsbIdentityIsOnlyTriedByItsName) {
    lister.entries = {PortEntry("ttyS0", Device("ttyS0")), Usb("ttyACM1", "QV0042")};
    port.Arrive("I:QVM-S:12:000042\r\n");
    driver.Open("ttyS0");
    reconnect.Tick();
    EXPECT_EQ(reconnect.UsbSerial(), "");
    LoseLine();
    port.absentDevices = {Device("ttyS0")};
    const auto opensBefore = Opens().size();
    EXPECT_FALSE(reconnect.Tick());
    EXPECT_EQ(Opens().size() - opensBefore, 1u);
}

TEST_F(ReconnectTest, AFailedOpenAtStartUpIsReportedOnceThenRetriedQuietly) {
    port.absentDevices = {Device("ttyUSB0")};
    driver.Open("ttyUSB0");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(driver.LinkLost);
    for (int tick = 0; tick < 30; ++tick) {
        reconnect.Tick();
        clock.Advance(100);
    }
    EXPECT_EQ(host.messages.size(), 1u);
    port.absentDevices.clear();
    port.Expect("I", "I:QVM-Q:12:123456\r\n");
    clock.Advance(500);
    EXPECT_TRUE(reconnect.Tick());
    EXPECT_EQ(driver.ChannelCount, 4);
}

TEST_F(ReconnectTest, RemoteControlBeforeTheLossIsRemembered) {
    OpenIdentified("I:QVM-Q:12:123456\r\n", true);
    LoseLine();
    EXPECT_TRUE(driver.RemoteBeforeLoss);
    EXPECT_FALSE(driver.RemoteMode);
}

// Under local control nothing is exchanged; watching the line must still find a
// hang-up, and watching a line that is well must leave no trace in the log.
TEST_F(ReconnectTest, WatchingTheLineFindsAHangUpAndIsSilentOtherwise) {
    OpenIdentified("I:QVM-Q:12:123456\r\n", false);
    driver.ErrorLogEnabled = true;
    for (int tick = 0; tick < 50; ++tick) driver.WatchLine();
    EXPECT_FALSE(driver.LinkLost);
    EXPECT_EQ(Log(), "");
    EXPECT_THAT(port.WrittenLines(), IsEmpty());

    port.HangUp();
    driver.WatchLine();
    EXPECT_TRUE(driver.LinkLost);
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(Log().find("Device lost on ttyUSB0"), std::string::npos) << Log();
    EXPECT_FALSE(driver.RemoteBeforeLoss) << "it was under local control";
}

}  // namespace
}  // namespace qv::test
