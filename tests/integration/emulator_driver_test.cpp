// The driver on the real POSIX port against the emulator on a pseudo-terminal:
// the emulator encodes, the driver decodes, and neither shares code with the other.
// Waits are generous bounds on conditions; no test asserts how long anything took.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/reconnect.h"
#include "driver/uSLDriverUnit.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "support/emulator_process.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::EmulatorProcess;
using Lines = std::vector<std::string>;

// Starts the emulator as a process of its own, opens a TSLDriver on its link path and checks the
// driver's fields after each exchange. Request sends a command and applies the reply to those
// fields, Query returns the reply as text, and SendLine with GetLine split sending from
// collecting. Control changes how the emulator behaves, and ReceivedTexts shows what reached it.
// Messages land in the recording host and events in counters, so a test can also check what was
// announced.
class EmulatorDriverTest : public ::testing::Test {
protected:
    EmulatorDriverTest() : driver(port, clock, host, (dir.path / "quorvantidel.err").string()) {
        // The handlers only count. The counters are declared after the driver but are already zero
        // when this body runs.
        driver.OnModeChanged = [this](TSLDriver&) { ++modeChanged; };
        driver.OnParametrChanged = [this](TSLDriver&) { ++parametrChanged; };
        driver.OnPowerLimitChanged = [this](TSLDriver&) { ++powerLimitChanged; };
        driver.OnOpticalUnitChanged = [this](TSLDriver&) { ++opticalUnitChanged; };
    }
    ~EmulatorDriverTest() override {
        // A handle of -1 means no port is open, as after an unplug. Close sends ML, so it runs
        // here, while the emulator member still exists.
        if (driver.PortHandle != -1) driver.Close();
    }

    void StartEmulator(const Lines& options) {
        emu = std::make_unique<EmulatorProcess>(options);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(emu->Running());
    }
    // Starts the emulator and opens the driver on it; the model must be identified.
    void OpenOn(const Lines& options) {
        StartEmulator(options);
        driver.Open(emu->LinkPath());
        ASSERT_TRUE(driver.DeviceValid) << "messages: " << (host.messages.empty() ? "" : host.messages.front());
    }
    std::string Log() const {
        // Opened afresh on each call, so the text includes what the driver has logged since; with
        // no log file the result is empty.
        std::ifstream in(driver.LogFileName, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Members are built in this order and destroyed in reverse. The driver is given the port, the
    // clock, the host and a path in the directory, so all four must stand before it.
    test::TempDir dir;
    PosixSerialPort port;
    SystemClock clock;
    RecordingHost host;
    TSLDriver driver;
    std::unique_ptr<EmulatorProcess> emu;
    int modeChanged = 0, parametrChanged = 0, powerLimitChanged = 0, opticalUnitChanged = 0;
};

// --- identification ---

struct ModelCase {
    const char* model;
    // Written with a point here, while the identification line carries the digits alone, as 21 in
    // I:QVM-T:21:654321.
    const char* firmware;
    const char* serial;
    // Follows from the model's last letter: S is 1, D is 2, T is 3 and Q is 4.
    int channels;
};

// Adds the parameter to the fixture by a second base, so these tests keep the emulator, the driver
// and the helpers.
class OpenIdentifies : public EmulatorDriverTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(OpenIdentifies, TheModelItsChannelsFirmwareAndSerial) {
    const ModelCase& k = GetParam();
    OpenOn({"--model", k.model, "--firmware", k.firmware, "--serial", k.serial});
    EXPECT_EQ(driver.ModelName, k.model);
    EXPECT_EQ(driver.ChannelCount, k.channels);
    EXPECT_EQ(driver.FirmwareVersion, k.firmware);
    EXPECT_EQ(driver.SerialNumber, k.serial);
    // Opening identifies the instrument but does not take control of it.
    EXPECT_FALSE(driver.RemoteMode);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(emu->ReceivedTexts(), Lines{"I"}) << "the probe's I is answered at once: no second I";
}

INSTANTIATE_TEST_SUITE_P(Models, OpenIdentifies,
                         ::testing::Values(ModelCase{"QVM-S", "1.2", "100001", 1},
                                           ModelCase{"QVM-D", "2.1", "A20002", 2},
                                           ModelCase{"QVM-Q", "1.7", "400004", 4}));

TEST_F(EmulatorDriverTest, UnsupportedTypeLetterIsReportedAndLeavesNoValidDevice) {
    StartEmulator({"--model", "QVM-X"});
    driver.Open(emu->LinkPath());
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    // Only the beginning is compared; the rest of the message is free to change.
    EXPECT_EQ(host.messages[0].rfind("Unsupported device.", 0), 0u) << host.messages[0];
}

TEST_F(EmulatorDriverTest, IdentificationWaitingBeforeOpenIsTakenWithoutAskingAgain) {
    StartEmulator({"--model", "QVM-D"});
    // Puts a line in the driver's path before the port is opened. It names a T with three channels
    // while the emulator is a D with two, so the count shows which one was read.
    emu->Control("send I:QVM-T:21:654321");
    driver.Open(emu->LinkPath());
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, 3) << "the waiting line, not the emulator's own model";
    EXPECT_EQ(driver.SerialNumber, "654321");
    EXPECT_TRUE(emu->ReceivedTexts().empty()) << "no I was sent";
}

TEST_F(EmulatorDriverTest, ReopeningAfterCloseIdentifiesAgain) {
    OpenOn({"--model", "QVM-T", "--remote"});
    // Junk makes the unread reply to Close's ML long enough (7 bytes or more) for
    // the next Open to take it as an identification, were it still waiting.
    emu->Control("garbage 5");
    driver.Close();
    // The junk must stay on until ML has arrived, or the reply to it would go out short and the
    // test would prove nothing.
    ASSERT_TRUE(emu->WaitForReceived("ML"));
    emu->Control("garbage 0");
    // Cleared so that the 3 below can come only from the new identification.
    driver.ChannelCount = 0;
    driver.Open(emu->LinkPath());
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, 3) << "the old session's unread reply must not spoil the identification";
    EXPECT_TRUE(host.messages.empty());
}

// --- every reply class through Request ---

TEST_F(EmulatorDriverTest, ModeRepliesAndTheRefusalUnderLocalControl) {
    OpenOn({"--model", "QVM-D"});
    driver.RemoteMode = true;  // the program believes it has control; the instrument says otherwise
    driver.Request("UC?");
    EXPECT_FALSE(driver.RemoteMode) << "the '!' reply";

    driver.Request("MU");
    EXPECT_TRUE(driver.RemoteMode);
    // The refusal and MU have both been handled by now, and together they raised one event.
    EXPECT_EQ(modeChanged, 1);
    driver.Request("MSH0H2");
    EXPECT_FALSE(driver.ServiceMode) << "a wrong access code";
    driver.Request("MSH0H3");
    EXPECT_TRUE(driver.ServiceMode);
    EXPECT_TRUE(driver.RemoteMode);
    // Going local ends service mode as well as remote control.
    driver.Request("ML");
    EXPECT_FALSE(driver.RemoteMode);
    EXPECT_FALSE(driver.ServiceMode);
    // Two more events since MU, for three commands: the wrong code, the right code and ML.
    EXPECT_EQ(modeChanged, 3);
    EXPECT_TRUE(driver.DeviceValid) << "every command was answered";
}

TEST_F(EmulatorDriverTest, UserRepliesUpdateTheModel) {
    // The instrument starts under remote control, so commands are obeyed, and with a stabilising
    // time of 0 the temperature is stable at once.
    OpenOn({"--model", "QVM-D", "--remote", "--stabilise-ms", "0", "--wavelength", "1310"});

    driver.Request("US?");
    // The index is the switch number less one: US2 below changes Switches[1], and indices 5 and 7
    // are switches 6 and 8.
    EXPECT_TRUE(driver.Switches[0] && driver.Switches[1]) << "both fitted channels switched on";
    EXPECT_FALSE(driver.Switches[2] || driver.Switches[3]);
    EXPECT_TRUE(driver.Switches[5] && driver.Switches[7]);
    driver.Request("US2");
    EXPECT_FALSE(driver.Switches[1]);
    // US2 toggles, so the second one puts channel 2 back before the outputs are tested.
    driver.Request("US2");

    driver.Request("UC?");
    EXPECT_FALSE(driver.InterlockOpen);
    EXPECT_TRUE(driver.Channel(1).Enabled && driver.Channel(1).TemperatureStable);
    EXPECT_FALSE(driver.Channel(1).SldOn);
    driver.Request("UC1");
    EXPECT_TRUE(driver.Channel(1).SldOn);
    EXPECT_FALSE(driver.Channel(2).SldOn);

    driver.Request("UO");
    EXPECT_EQ(opticalUnitChanged, 1);
    EXPECT_TRUE(driver.Channel(1).Installed && driver.Channel(2).Installed);
    EXPECT_FALSE(driver.Channel(3).Installed || driver.Channel(4).Installed);
    EXPECT_TRUE(driver.OpticalUnit.Attenuator);
    EXPECT_EQ(driver.OpticalUnit.Wavelength, 1310);
    EXPECT_EQ(driver.OpticalUnit.Serial.size(), 6u);

    driver.Request("UL");
    EXPECT_EQ(driver.PowerLimit, 25);
    driver.Request("UA4");
    EXPECT_EQ(driver.Attenuation, 4);
    // Overwritten locally, so the 4 below must come from the reply to UA?.
    driver.Attenuation = 0;
    driver.Request("UA?");
    EXPECT_EQ(driver.Attenuation, 4);

    driver.Request("UT");
    EXPECT_EQ(driver.Temperature, 25);
    // OutputPower changes only with a UT reply, so each change of attenuation or output below is
    // followed by a new UT. This value, taken at attenuation 4, is the one to beat at 0.
    const float attenuated = driver.OutputPower;
    EXPECT_GT(attenuated, 0.0f);
    driver.Request("UA0");
    driver.Request("UT");
    EXPECT_GT(driver.OutputPower, attenuated);
    driver.Request("UC9");  // one output on: all off
    driver.Request("UT");
    EXPECT_EQ(driver.OutputPower, 0.0f);

    // The first digit is the channel and the rest the table index: UM11 fills MonitorTable[1] of
    // channel 1, and UP12 fills ServiceTable[2].
    driver.Request("UM11");
    EXPECT_LT(driver.Channel(1).MonitorTable[1].Value, 0) << "a cooling TEC current";
    driver.Request("UM18");
    driver.Request("UP12");
    EXPECT_GT(driver.Channel(1).MonitorTable[8].Value, 0);
    EXPECT_EQ(driver.Channel(1).MonitorTable[8].Value, driver.Channel(1).ServiceTable[2].Value)
        << "T_SET is the same value in both tables";
    driver.Request("UP20");
    // Parameter 0 is a text of six characters, not a number.
    EXPECT_EQ(driver.FormatParametr(2, 0, true).size(), 6u);
    driver.Request("UP21");
    EXPECT_EQ(driver.FormatParametr(2, 1, true), "1") << "ACC";
    driver.Request("UP19");
    EXPECT_GT(driver.Channel(1).ServiceTable[9].Value, 0);
    // Four UP and two UM requests were made, and the count is 4.
    EXPECT_EQ(parametrChanged, 4);
    EXPECT_TRUE(driver.DeviceValid);
}

TEST_F(EmulatorDriverTest, ServiceRepliesUpdateTheModel) {
    OpenOn({"--model", "QVM-Q", "--remote"});
    driver.Request("MSH0H3");
    // The S commands below depend on service mode, so the test stops here without it.
    ASSERT_TRUE(driver.ServiceMode);

    // Channel 3, parameter 3, then the value in hex: 05DC is 1500, which is shown in tenths as
    // 150.0.
    driver.Request("SP3305DC");
    EXPECT_EQ(driver.Channel(3).ServiceTable[3].Value, 0x5DC);
    EXPECT_EQ(driver.FormatParametr(3, 3, true), "150.0");
    // Channel 4, parameter 0, whose value is taken as text.
    driver.Request("SP40Z77777");
    EXPECT_EQ(driver.FormatParametr(4, 0, true), "Z77777");
    EXPECT_EQ(parametrChanged, 2);

    // The limit is in hex: 14 is 16 + 4 = 20.
    driver.Request("SL14");
    EXPECT_EQ(driver.PowerLimit, 20);
    EXPECT_EQ(powerLimitChanged, 1);
    // The last six characters are the serial; the wavelength and the fitted parts come from the
    // four before them.
    driver.Request("SO3F5AB12345");
    EXPECT_EQ(driver.OpticalUnit.Serial, "B12345");
    EXPECT_EQ(driver.OpticalUnit.Wavelength, 900);
    EXPECT_FALSE(driver.OpticalUnit.Attenuator);
    EXPECT_TRUE(driver.OpticalUnit.Isolator && driver.OpticalUnit.PowerMonitor);

    driver.Request("SNXY9876");
    EXPECT_EQ(driver.SerialNumber, "XY9876");
    driver.Request("I");
    EXPECT_EQ(driver.SerialNumber, "XY9876") << "the instrument keeps the new serial";

    driver.Request("SE");
    // Compares the whole list, so none of the commands before this one may have shown a message.
    EXPECT_EQ(host.messages, Lines{"Saved"});
    emu->Control("save-error on");
    driver.Request("SE");
    EXPECT_EQ(host.messages.back(), "Saving error");
}

struct FirmwareCase {
    const char* firmware;
};

class TemperatureReplyWidth : public EmulatorDriverTest, public ::testing::WithParamInterface<FirmwareCase> {};

// Firmware 1 sends the power in two digits, later firmware in three: the driver
// must read the same power and a negative temperature either way.
TEST_P(TemperatureReplyWidth, DecodesTheSamePower) {
    OpenOn({"--firmware", GetParam().firmware, "--remote", "--stabilise-ms", "0", "--temperature", "-5"});
    // With no output on, UC9 switches all of them on; with one already on it would switch them
    // off.
    driver.Request("UC9");
    driver.Request("UA0");
    driver.Request("UT");
    EXPECT_EQ(driver.Temperature, -5);
    // 4.5 + 5.0 + 5.5 + 6.0 = 21.0, reached only without attenuation, hence the UA0 before the
    // reading.
    EXPECT_FLOAT_EQ(driver.OutputPower, 21.0f) << "four outputs of 4.5, 5.0, 5.5 and 6.0 mW";
    EXPECT_TRUE(driver.DeviceValid) << "the reply decoded without a conversion error";
}

INSTANTIATE_TEST_SUITE_P(Firmware, TemperatureReplyWidth,
                         ::testing::Values(FirmwareCase{"1.2"}, FirmwareCase{"2.1"}));

// --- faults of the line ---

TEST_F(EmulatorDriverTest, SilentInstrumentLeavesNoValidDevice) {
    StartEmulator({"--silent"});
    driver.Open(emu->LinkPath());
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_EQ(host.messages, Lines{"No valid device in " + emu->LinkPath()});
    // The emulator reads in its own process, so its list may fill a little after the driver gave
    // up.
    EXPECT_TRUE(EmulatorProcess::WaitFor([&] { return emu->ReceivedTexts() == Lines{"I", "I"}; }))
        << "the probe's I and the identification's I";

    // Set by hand, because a silent instrument was never identified and the loss of a known one is
    // to be tested.
    driver.DeviceValid = true;
    EXPECT_EQ(driver.Query("UC?"), "");
    EXPECT_FALSE(driver.DeviceValid) << "a known device that stays silent counts as lost";
}

TEST_F(EmulatorDriverTest, RepliesInPiecesAreAssembled) {
    OpenOn({"--model", "QVM-D", "--remote", "--stabilise-ms", "0"});
    // Two bytes every 40 ms: the nine bytes of UC10707 with its line end make five pieces.
    emu->Control("split 2 40");  // about 200 ms for a reply: beyond the first two reads
    EXPECT_EQ(driver.Query("UC?"), "UC10707\r\n");
    EXPECT_TRUE(driver.DeviceValid);

    // The way the poll cycle collects a reply: whatever has come, until the line end.
    emu->Control("split 1 5");
    driver.SendLine("US?");
    std::string reply;
    EXPECT_TRUE(EmulatorProcess::WaitFor([&] {
        // One GetLine may return only part of the reply or nothing, so the parts are joined until
        // the line end shows.
        reply += driver.GetLine();
        return reply.find('\n') != std::string::npos;
    }));
    // A3 is 1010 0011 in binary, so bits 0, 1, 5 and 7 are set: the switches that the test of the
    // user replies finds on.
    EXPECT_EQ(reply, "USA3\r\n");
}

TEST_F(EmulatorDriverTest, LateReplyArrivesInTheLostDeviceWait) {
    OpenOn({"--model", "QVM-S", "--remote"});
    emu->Control("delay 300");
    driver.Request("UL");
    EXPECT_EQ(driver.PowerLimit, 25);
    EXPECT_TRUE(driver.DeviceValid) << "the line end came within the third read";
}

TEST_F(EmulatorDriverTest, UnpluggedLineIsAnErrorOfGetLineNotACrash) {
    OpenOn({"--model", "QVM-D", "--remote"});
    // Must be on before the line fails, or the entries looked for below would not be written.
    driver.ErrorLogEnabled = true;
    emu->Control("unplug");
    EXPECT_FALSE(std::filesystem::exists(emu->LinkPath())) << "the port is gone";

    // This read is what notices the unplugged line. It returns an empty text, and the state
    // checked below is its doing.
    EXPECT_EQ(driver.GetLine(), "");
    EXPECT_NE(Log().find("GetLineErr "), std::string::npos) << Log();
    EXPECT_NE(Log().find("Device lost on "), std::string::npos) << Log();
    EXPECT_TRUE(driver.LinkLost);
    EXPECT_EQ(driver.PortHandle, -1) << "the hung-up descriptor is released at once";
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(driver.RemoteMode);
    EXPECT_EQ(modeChanged, 1);
    // With the handle released there is nothing to write to; both calls must simply return.
    driver.SendLine("UC?");
    EXPECT_EQ(driver.Query("UC?"), "");
    EXPECT_FALSE(driver.DeviceValid);

    emu->Control("replug");
    // Opening again clears LinkLost and identifies the instrument anew.
    driver.Open(emu->LinkPath());
    EXPECT_TRUE(driver.DeviceValid) << "a new line behind the same port name";
    EXPECT_FALSE(driver.LinkLost);
    EXPECT_EQ(driver.ChannelCount, 2);
}

// The instrument comes back after a short and a long absence; the reconnect
// finds it by itself. The waits are generous bounds, not measurements.
class ComesBack : public EmulatorDriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(ComesBack, AndIsIdentifiedAgainWithoutABox) {
    OpenOn({"--model", "QVM-D", "--remote"});
    driver.ErrorLogEnabled = true;
    TReconnect reconnect(driver, clock, nullptr);
    emu->Control("unplug");
    // The loss is found by reading, so one read is needed before the reconnect has anything to do.
    driver.GetLine();
    ASSERT_TRUE(driver.LinkLost);

    // The parameter is the absence in milliseconds. The replug falls due inside the loop, so the
    // reconnect is already trying while the line is gone.
    const auto replugAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(GetParam());
    bool replugged = false, back = false;
    // Counted from the replug, so the long absence gets the same 20 s as the short one.
    const auto giveUp = replugAt + std::chrono::seconds(20);
    while (!back && std::chrono::steady_clock::now() < giveUp) {
        if (!replugged && std::chrono::steady_clock::now() >= replugAt) {
            emu->Control("replug");
            replugged = true;
        }
        // True ends the loop: the instrument was found again.
        back = reconnect.Tick();
        clock.Sleep(50);
    }
    ASSERT_TRUE(back) << Log();
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, 2);
    // The text after << is evaluated only when the check fails, and then the list has a first
    // message.
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    const std::string log = Log();
    // At 50 ms a turn, an absence of 5000 ms allows about 100 turns, so a line for each would
    // exceed the bound.
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 60)
        << "the retries are not logged one by one: " << log;
    EXPECT_NE(log.find("Device back on "), std::string::npos);
    // Under remote control again, the routine queries are answered.
    driver.HandleReply(driver.Query("MU"));
    EXPECT_TRUE(driver.RemoteMode);
    driver.Request("UC?");
    EXPECT_TRUE(driver.DeviceValid);
}

// The name function gives the cases the endings 500ms and 5000ms in place of a running index.
INSTANTIATE_TEST_SUITE_P(After, ComesBack, ::testing::Values(500, 5000),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

TEST_F(EmulatorDriverTest, ReceivedLinesCarryMonotonicTimes) {
    OpenOn({"--remote"});
    emu->ClearReceived();
    // Milliseconds since the steady clock's epoch, with fractions, to match the emulator's stamps.
    const double before = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
    driver.Request("UC?");
    driver.Request("UL");
    const auto lines = emu->Received();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "UC?");
    EXPECT_EQ(lines[1].text, "UL");
    EXPECT_GE(lines[0].ms, before) << "stamps share the clock of std::chrono::steady_clock";
    // Equal stamps are allowed, as two lines may fall on the same reading of the clock.
    EXPECT_GE(lines[1].ms, lines[0].ms);
}

}  // namespace
}  // namespace qv
