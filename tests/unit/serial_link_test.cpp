/*
 * Runs the driver against a fake serial port and a virtual clock, from opening a port and
 * identifying the instrument through line traffic to closing and the loss of the line. The
 * evidence comes from the port's recorded calls and written bytes, the clock's recorded sleeps,
 * the boxes gathered by the host and the trace log read back as text. Tests that begin with
 * OpenIdentified judge only what follows it: their expectations count from nothing written, no
 * sleeps and no device change. Bytes given to Arrive before Open are already waiting when the
 * driver first looks, while Expect and SetResponder answer what it sends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/serial_port.h"
#include "support/driver_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SerialLinkTest : public DriverFixture {};

// A name passed to Open and the channel count the simulated device must then report.
struct SimulationCase {
    const char* name;
    int channels;
};

class SimulationNameTest : public SerialLinkTest, public ::testing::WithParamInterface<SimulationCase> {};

TEST_P(SimulationNameTest, OpensNoPortAndStandsForADevice) {
    driver.Open(GetParam().name);
    EXPECT_TRUE(driver.Simulated);
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, GetParam().channels);
    // -1 is the handle's value when no port is held; the tests for failed and closed ports rely on
    // the same value.
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_TRUE(port.Calls().empty());
    EXPECT_EQ(deviceChanged, 1);
    driver.SendLine("UC?");
    EXPECT_EQ(port.Written(), "");
    // Simulation answers a bare line feed, unlike a real port with nothing waiting, where GetLine
    // gives an empty string. Query hands its caller an empty string all the same.
    EXPECT_EQ(driver.GetLine(), "\n");
    EXPECT_EQ(driver.Query("UC?"), "");
}

// The character after the prefix sets the channel count: 3 gives three channels and 4 gives four.
// With no character, a letter, or the digits 0 and 7, the name is still a simulation, but with one
// channel.
INSTANTIATE_TEST_SUITE_P(Names, SimulationNameTest,
                         ::testing::Values(SimulationCase{"Velmoret3", 3}, SimulationCase{"Velmoret", 1},
                                           SimulationCase{"VelmoretX", 1}, SimulationCase{"Velmoret4", 4},
                                           SimulationCase{"Velmoret0", 1}, SimulationCase{"Velmoret7", 1}));

// With a small first letter the name counts as a port name, so the driver goes to a real device
// path. No identification is set up, because only the path is checked.
TEST_F(SerialLinkTest, SimulationPrefixIsCaseSensitive) {
    driver.Open("velmoret2");
    EXPECT_FALSE(driver.Simulated);
    EXPECT_EQ(port.OpenedDevice(), DevicePathForPortName("velmoret2"));
}

TEST_F(SerialLinkTest, PortThatCannotBeOpenedIsReportedAndNotIdentified) {
    driver.ErrorLogEnabled = true;
    port.failOpen = "Device or resource busy";
    driver.Open("ttyUSB0");
    EXPECT_THAT(host.messages, ElementsAre("Can't open ttyUSB0  \rDevice or resource busy"));
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_EQ(deviceChanged, 0);
    EXPECT_NE(Log().find("Open_Begin"), std::string::npos);
    // A failed opening leaves its begin record without an end record, which is how the two
    // outcomes differ in the log.
    EXPECT_EQ(Log().find("Open_End"), std::string::npos);
}

TEST_F(SerialLinkTest, DtrAndRtsAreDroppedRightAfterOpening) {
    port.Arrive("I:QVM-D:12:123456\r\n");
    driver.Open("ttyUSB0");
    const auto& calls = port.Calls();
    // Guards the range below: with fewer than four calls, begin() + 4 would run past the end.
    ASSERT_GE(calls.size(), 4u);
    // Only the first four calls are compared, since identification may add others. The order
    // matters: both control lines drop before the protocol settings are applied.
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 4),
                ElementsAre("Open " + DevicePathForPortName("ttyUSB0"), "DropDtr", "DropRts", "ApplySettings protocol"));
    EXPECT_TRUE(driver.DeviceValid);
}

// What the port knows about the failure follows the system's text, below the
// message's usual start.
TEST_F(SerialLinkTest, TheCauseAndRemedyFollowTheSystemsText) {
    // Without advice the message ends after the system's text, as in the busy-port test above.
    // With it, two carriage returns leave a blank line in between.
    port.failOpen = "Permission denied";
    port.failOpenAdvice = "Add your user to the group 'dialout'.";
    driver.Open("ttyUSB0");
    EXPECT_THAT(host.messages,
                ElementsAre("Can't open ttyUSB0  \rPermission denied\r\rAdd your user to the group 'dialout'."));
}

// An identification that is already waiting spares the probe: nothing is written, not even "I",
// and the device change is told once.
TEST_F(SerialLinkTest, WaitingIdentificationIsTakenWithoutProbe) {
    port.Arrive("I:QVM-D:12:123456\r\n");
    driver.Open("ttyUSB0");
    EXPECT_EQ(port.Written(), "");
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, 2);
    EXPECT_EQ(deviceChanged, 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_THAT(port.Calls(), ::testing::Contains("ApplySettings protocol"));
}

TEST_F(SerialLinkTest, ProbeSendsIAndWaitsASecond) {
    port.Expect("I", "I:QVM-S:21:000042\r\n", 300);
    driver.Open("ttyUSB0");
    EXPECT_EQ(port.Written(), "I\r\n");
    // The answer is due after 300, yet the sleep is the full 1000: the wait is fixed and is not
    // cut short by arriving bytes.
    EXPECT_THAT(clock.Sleeps(), ElementsAre(1000));
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, 1);
    // The field "21" is read as version 2.1. The S model gives one channel, where the D model in
    // the test above gives two.
    EXPECT_EQ(driver.FirmwareVersion, "2.1");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SerialLinkTest, SilentInstrumentIsProbedTwiceAndEndsInvalid) {
    driver.Open("ttyUSB0");
    EXPECT_THAT(port.WrittenLines(), ElementsAre("I", "I"));
    EXPECT_THAT(host.messages, ElementsAre("No valid device in ttyUSB0"));
    // probe, then the identification's Query with its long third wait
    EXPECT_THAT(clock.Sleeps(), ElementsAre(1000, 50, 50, 1000));
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_EQ(deviceChanged, 1);
    // Unlike a port that cannot be opened, a silent one stays open and keeps its handle, and the
    // device change is still told once although the device is invalid.
    EXPECT_NE(driver.PortHandle, -1);
}

// Bytes an earlier exchange left waiting when the port is opened again: an
// answer to a recording step's query and to the "ML" that closed the link before
// "Connection" opened it again, or half a reply. They never count as the
// identification: the instrument is asked, and its answer names it.
struct EarlierBytesCase {
    const char* name;
    const char* waiting;
    bool reopenAfterHangUp;  // else closed and opened again, as "Connection" does
};

class EarlierBytesTest : public SerialLinkTest, public ::testing::WithParamInterface<EarlierBytesCase> {};

TEST_P(EarlierBytesTest, AreNeverTakenForTheIdentification) {
    const EarlierBytesCase& c = GetParam();
    // The first identification differs from the later one in model, version and serial number, so
    // anything kept from the earlier opening would show in the expectations below.
    OpenIdentified("I:QVM-Q:12:123456\r\n");
    if (c.reopenAfterHangUp) {
        port.HangUp();
        // The driver learns of the hang-up only when it next touches the port; this read is that
        // touch and sets LinkLost.
        driver.GetLine();
        ASSERT_TRUE(driver.LinkLost);
    } else {
        driver.Close();
    }
    port.Arrive(c.waiting);
    // Only "I" gets an answer; any other line gets an empty reply, so the identification can come
    // from nothing else.
    port.SetResponder([](const std::string& line) {
        return FakeSerialPort::Reply{line == "I" ? "I:QVM-D:21:654321\r\n" : "", 20};
    });

    // Reopen may refuse while old bytes are still coming in, so it gets up to three attempts. The
    // clock is virtual and must be advanced by hand between them. Should all three fail, the loop
    // ends quietly and the expectations below catch it.
    if (c.reopenAfterHangUp) {
        // Bytes still coming from an earlier exchange put the "I" off for a moment.
        for (int attempt = 0; attempt < 3 && !driver.Reopen("ttyUSB0"); ++attempt) clock.Advance(500);
    } else {
        driver.Open("ttyUSB0");
    }

    EXPECT_THAT(host.messages, IsEmpty()) << "no Unsupported device";
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ModelName, "QVM-D") << "the answer to I names the instrument";
    EXPECT_EQ(driver.ChannelCount, 2);
    EXPECT_EQ(driver.SerialNumber, "654321");
    // Contains rather than an exact list, because the written lines may also hold the "ML" of the
    // earlier Close.
    EXPECT_THAT(port.WrittenLines(), ::testing::Contains("I"));
}

// The first and third cases leave two whole lines waiting. The second leaves a piece without a
// line end, which would run together with the answer to "I" if it stayed in the buffer.
INSTANTIATE_TEST_SUITE_P(
    Reopening, EarlierBytesTest,
    ::testing::Values(EarlierBytesCase{"StepReplyAndCloseAnswerAtConnection", "UM2600FA\r\nML\r\n", false},
                      EarlierBytesCase{"HalfAReplyAtConnection", "UT19007", false},
                      EarlierBytesCase{"StepReplyAndCloseAnswerAfterAHangUp", "UM2600FA\r\nML\r\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLinkTest, SendLineWritesLineWithCrLfAndTimeLimit) {
    OpenIdentified();
    driver.SendLine("UC?");
    EXPECT_EQ(port.Written(), "UC?\r\n");
    EXPECT_EQ(port.Calls().back(), "Write timeout 3000");
}

// Under local control SendLine first reads what is waiting and drops it. The dropped "abc" still
// shows up as a GetLine record, and the later GetLine finds nothing.
TEST_F(SerialLinkTest, SendLineUnderLocalControlDiscardsWaitingBytesFirst) {
    OpenIdentified("I:QVM-Q:12:123456\r\n", /*remote=*/false);
    driver.ErrorLogEnabled = true;
    port.Arrive("abc");
    driver.SendLine("UC?");
    EXPECT_EQ(driver.GetLine(), "");
    const std::string log = Log();
    // A missing GetLine record would make find return npos, the largest value, so this comparison
    // also proves that the record is there.
    EXPECT_LT(log.find("GetLine abc !EOL"), log.find("SendLine UC?\r\n !EOL"));
}

// A failed write neither throws nor opens a box, so the caller learns nothing from SendLine
// itself.
TEST_F(SerialLinkTest, WriteFailureGoesToTheTraceLogOnly) {
    OpenIdentified();
    driver.ErrorLogEnabled = true;
    port.failWrite = "Input/output error";
    driver.SendLine("UT");
    EXPECT_NE(Log().find(" Input/output error !EOL"), std::string::npos);
    EXPECT_TRUE(host.messages.empty());
}

// GetLine does not wait for a line end: "UC1" comes back without one, and an empty buffer gives an
// empty string at once.
TEST_F(SerialLinkTest, GetLineTakesExactlyWhatIsWaiting) {
    OpenIdentified();
    driver.ErrorLogEnabled = true;
    EXPECT_EQ(driver.GetLine(), "");
    port.Arrive("UC1");
    EXPECT_EQ(driver.GetLine(), "UC1");
    EXPECT_EQ(driver.GetLine(), "");
    const std::string log = Log();
    // The empty read is logged too; the two blanks are those on either side of the empty text.
    EXPECT_NE(log.find(" GetLine  !EOL\r\n"), std::string::npos);
    EXPECT_NE(log.find(" GetLine UC1 !EOL\r\n"), std::string::npos);
}

TEST_F(SerialLinkTest, GetLineReportsAStatusFailureInTheLog) {
    OpenIdentified();
    driver.ErrorLogEnabled = true;
    port.failStatus = "Input/output error";
    // To the caller a failed status read looks the same as silence; the log record tells them
    // apart.
    EXPECT_EQ(driver.GetLine(), "");
    EXPECT_NE(Log().find(" GetLineErr Input/output error; 8 !EOL"), std::string::npos);
}

// Close hands the instrument back to local control first; Release leaves it
// under remote control. Both give the port back as they found it.
struct ClosingCase {
    const char* name;
    // A member pointer, so that one test body runs both ways of closing and holds them to the same
    // port calls.
    void (TSLDriver::*close)();
    const char* written;
    std::vector<int> sleeps;
};

class ClosingTest : public SerialLinkTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingTest, RestoresThePortsSettingsAndClosesIt) {
    const ClosingCase& c = GetParam();
    OpenIdentified();
    driver.ErrorLogEnabled = true;
    (driver.*c.close)();
    EXPECT_EQ(port.Written(), c.written);
    EXPECT_EQ(clock.Sleeps(), c.sleeps);
    const auto& calls = port.Calls();
    // Taking the last four is within range because opening the port alone records at least that
    // many calls.
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_THAT(tail, ElementsAre("DropDtr", "DropRts", "ApplySettings original", "Close"));
    EXPECT_TRUE(port.SettingsRestored());
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_TRUE(driver.RemoteMode);  // the model keeps what it last knew
    const std::string log = Log();
    // The begin record is searched for exactly as the driver spells it. Release writes it as well
    // as Close.
    EXPECT_LT(log.find("Close_berin"), log.find("Close_End"));
}

// Close sends "ML" and sleeps 10, while Release neither writes nor sleeps. From there on both must
// end in the same four port calls.
INSTANTIATE_TEST_SUITE_P(
    Ways, ClosingTest,
    ::testing::Values(ClosingCase{"CloseReturnsToLocal", &TSLDriver::Close, "ML\r\n", {10}},
                      ClosingCase{"ReleaseLeavesTheControlModeAlone", &TSLDriver::Release, "", {}}),
    [](const ::testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

TEST_F(SerialLinkTest, CloseWithoutPortOnlyLogsAndClearsDeviceValid) {
    driver.ErrorLogEnabled = true;
    // Set by hand, as no port was opened: Close must clear the flag even when it has nothing to
    // close.
    driver.DeviceValid = true;
    driver.Close();
    EXPECT_EQ(port.Written(), "");
    EXPECT_TRUE(port.Calls().empty());
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_NE(Log().find("Close_berin !EOL\r\n"), std::string::npos);
    EXPECT_NE(Log().find("Close_End !EOL\r\n"), std::string::npos);
}

TEST_F(SerialLinkTest, RefusedCloseRaisesWithTheSystemTextAndForgetsTheHandle) {
    OpenIdentified();
    port.failClose = "Bad file descriptor";
    try {
        driver.Close();
        // FAIL leaves the test at once, so the checks below run only after Close has thrown.
        FAIL() << "Close did not raise";
    } catch (const EOSError& e) {
        EXPECT_STREQ(e.what(), "Bad file descriptor");
    }
    // The number may already stand for another file: it is never closed again.
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_FALSE(port.IsOpen());
    port.failClose.clear();
    port.ClearWritten();
    // Opening another port is the moment a driver that still believed it held the first one would
    // close it again. The fault is cleared beforehand, so a second Close would show in the count
    // rather than as an exception.
    driver.Open("ttyUSB1");
    EXPECT_EQ(std::count(port.Calls().begin(), port.Calls().end(), "Close"), 1) << "closed once only";
}

// --- the line hangs up ---

// Each way the hang-up can show: a status read and a write.
struct HangUpCase {
    const char* name;
    // One driver call that meets the dead line; the loss must be handled inside it.
    std::function<void(TSLDriver&)> touch;
};

class LineHangsUp : public DriverFixture, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(LineHangsUp, ClosesAtOnceClearsTheModesAndTellsOnce) {
    OpenIdentified();
    // Set by hand so that its clearing can be seen; remote control is already on from
    // OpenIdentified.
    driver.ServiceMode = true;
    driver.ErrorLogEnabled = true;
    int modeChanged = 0;
    driver.OnModeChanged = [&](TSLDriver&) { ++modeChanged; };
    port.HangUp();

    GetParam().touch(driver);
    EXPECT_FALSE(port.IsOpen()) << "the descriptor is released at once";
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_TRUE(driver.LinkLost);
    EXPECT_FALSE(driver.DeviceValid);
    // An ordinary close keeps RemoteMode as last known, but a hang-up clears it.
    EXPECT_FALSE(driver.RemoteMode);
    EXPECT_FALSE(driver.ServiceMode);
    EXPECT_EQ(deviceChanged, 1);
    // Two modes were cleared, remote and service, yet the event comes once for both.
    EXPECT_EQ(modeChanged, 1);

    // Further traffic finds no port: no more events, no more log lines.
    const std::string logBefore = Log();
    EXPECT_EQ(driver.Query("UC?"), "");
    driver.SendLine("UC?");
    EXPECT_EQ(deviceChanged, 1);
    EXPECT_EQ(modeChanged, 1);
    // An empty read on an open port would add a record, so an unchanged log shows that these calls
    // stop before reaching any port.
    EXPECT_EQ(Log(), logBefore);
    EXPECT_EQ(std::count(port.Calls().begin(), port.Calls().end(), "Close"), 1);
    EXPECT_EQ(port.Written(), "") << "nothing is sent into a hung-up line, not even ML";
    EXPECT_NE(logBefore.find("Device lost on ttyUSB0: Input/output error"), std::string::npos) << logBefore;
    EXPECT_THAT(host.messages, IsEmpty()) << "no box";
}

// The write case needs remote control: under local control SendLine would read the waiting bytes
// first, and the loss would show at that read instead of at the write.
INSTANTIATE_TEST_SUITE_P(
    Ways, LineHangsUp,
    ::testing::Values(HangUpCase{"StatusRead", [](TSLDriver& d) { d.GetLine(); }},
                      HangUpCase{"Query", [](TSLDriver& d) { d.Query("UC?"); }},
                      HangUpCase{"WriteUnderRemoteControl", [](TSLDriver& d) { d.SendLine("UC?"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A status error alone does not count as a lost line: the port stays open and no event is raised.
TEST_F(SerialLinkTest, OtherStatusErrorsKeepThePort) {
    OpenIdentified();
    port.failStatus = "Resource temporarily unavailable";
    driver.GetLine();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_FALSE(driver.LinkLost);
    EXPECT_EQ(deviceChanged, 0);
}

TEST_F(SerialLinkTest, OpeningAgainAfterAHangUpClearsTheLoss) {
    OpenIdentified();
    port.HangUp();
    driver.GetLine();
    ASSERT_TRUE(driver.LinkLost);
    // A waiting identification spares the probe, so any byte written afterwards could only be a
    // leftover for the old opening.
    port.Arrive("I:QVM-D:12:654321\r\n");
    driver.Open("ttyUSB0");
    EXPECT_FALSE(driver.LinkLost);
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ChannelCount, 2);
    EXPECT_EQ(port.Written(), "") << "the old opening gets no ML";
}

TEST_F(SerialLinkTest, TraceLogRecordLayout) {
    driver.ErrorLogEnabled = true;
    // Both formats are fixed here so that the expected text does not hang on the defaults.
    driver.FormatSettings.shortDateFormat = "dd.MM.yyyy";
    driver.FormatSettings.longTimeFormat = "HH:mm:ss";
    OpenIdentified();
    // The log was already on during the opening, so its records are removed to leave the next one
    // alone. The driver has to create the file again for it.
    std::filesystem::remove(driver.LogFileName);
    driver.SendLine("UC?");
    // A record is date, time, text, " !EOL" and a line end. The logged text carries the sent
    // line's own CRLF, so this one record covers two lines of the file.
    EXPECT_EQ(Log(), "15.12.2026 10:00:00 SendLine UC?\r\n !EOL\r\n");
}

// The log is never switched on here, and a whole open, send and close must not even create the
// file.
TEST_F(SerialLinkTest, NothingIsLoggedWhileTheLogIsOff) {
    port.Arrive("I:QVM-Q:12:123456\r\n");
    driver.Open("ttyUSB0");
    driver.SendLine("UC?");
    driver.Close();
    EXPECT_FALSE(std::filesystem::exists(driver.LogFileName));
}

// Only the log is masked: the port still gets the full line, while the record keeps the "MS" and
// shows four stars for the four characters after it.
TEST_F(SerialLinkTest, ServiceAccessCodeIsMaskedInTheLog) {
    OpenIdentified();
    driver.ErrorLogEnabled = true;
    driver.SendLine("MSH0H3");
    EXPECT_EQ(port.Written(), "MSH0H3\r\n");
    EXPECT_EQ(Log().find("H0H3"), std::string::npos);
    EXPECT_NE(Log().find("SendLine MS****\r\n !EOL"), std::string::npos);
}

// A trace log that cannot be written: a folder where the file should be, a full
// disk, a folder that does not exist.
struct BrokenLogCase {
    const char* name;
    // A function rather than a finished path, because the test's folder is known only once the
    // test runs; it may also prepare that folder.
    std::function<std::string(const std::filesystem::path& dir)> makePath;
    const char* systemText;
};

class BrokenTraceLogTest : public SerialLinkTest, public ::testing::WithParamInterface<BrokenLogCase> {};

TEST_P(BrokenTraceLogTest, IsToldOnceAndSwitchedOffWhileControlGoesOn) {
    const BrokenLogCase& c = GetParam();
    // Path and switch are set before Open, so the very first record fails in the middle of the
    // opening, which must still run to its end.
    driver.LogFileName = c.makePath(dir.path);
    driver.ErrorLogEnabled = true;
    port.Expect("I", "I:QVM-D:12:123456\r\n");

    EXPECT_NO_THROW(driver.Open("ttyUSB0"));
    EXPECT_TRUE(driver.DeviceValid) << "the port is opened and the instrument identified";
    EXPECT_EQ(driver.ModelName, "QVM-D");
    EXPECT_THAT(host.messages, ElementsAre("Cannot write the trace log " + driver.LogFileName + ": " +
                                           c.systemText + ". The trace log is off until the program is started again."));
    // Switching the log off is what keeps the later SendLine and WriteLog from failing again and
    // bringing another box.
    EXPECT_FALSE(driver.ErrorLogEnabled);

    EXPECT_NO_THROW(driver.SendLine("UC?"));
    EXPECT_NO_THROW(driver.WriteLog("timeout "));
    EXPECT_EQ(port.WrittenLines(), (std::vector<std::string>{"I", "UC?"}));
    EXPECT_EQ(host.messages.size(), 1u) << "one box for the whole run";
}

// The failures come at different moments: a folder in the file's place or a missing parent folder
// fails when the file is opened, while /dev/full opens normally and refuses the data written to
// it. The expected texts are the system's own wording.
INSTANTIATE_TEST_SUITE_P(
    Paths, BrokenTraceLogTest,
    ::testing::Values(BrokenLogCase{"FolderInPlaceOfTheFile",
                                    [](const std::filesystem::path& dir) {
                                        std::filesystem::create_directory(dir / "quorvantidel.err");
                                        return (dir / "quorvantidel.err").string();
                                    },
                                    "Is a directory"},
                      BrokenLogCase{"FullDisk", [](const std::filesystem::path&) { return std::string("/dev/full"); },
                                    "No space left on device"},
                      BrokenLogCase{"MissingFolder",
                                    [](const std::filesystem::path& dir) { return (dir / "missing" / "x.err").string(); },
                                    "No such file or directory"}),
    [](const ::testing::TestParamInfo<BrokenLogCase>& info) { return std::string(info.param.name); });

TEST_F(SerialLinkTest, TheTraceLogIsOffBeforeItsBoxLetsOtherWorkRun) {
    driver.LogFileName = "/dev/full";
    driver.ErrorLogEnabled = true;
    // The box keeps messages flowing: a timer event that logs meanwhile must not
    // bring a second box.
    host.onMessage = [this](const std::string&) {
        // Logs from inside the first box only. If the log were still on, this would bring a second
        // box and a count of 2, and the condition keeps that from going on without end.
        if (host.messages.size() == 1) driver.WriteLog("GetLine ");
    };
    driver.WriteLog("Open_Begin");
    EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
}  // namespace qv::test
