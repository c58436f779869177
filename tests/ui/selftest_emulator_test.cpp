// The self-test from end to end: the poll cycle hands over to the self-test
// window, which runs the whole sequence on the real serial port against the
// emulator, saves its report and leaves the instrument as it found it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "console/MainUnit.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/fakes/recording_host.h"
#include "platform/posix_serial_port.h"
#include "selftest/SelfTestUnit.h"
#include "support/emulator_process.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SelfTestEmulatorTest, RunsToTheEndAndLeavesTheInstrumentAsFound) {
#ifndef QV_EMULATOR_PATH
    GTEST_SKIP() << "no emulator in this build";
#else
    EmulatorProcess emu({"--model", "QVM-D", "--stabilise-ms", "300"});
    ASSERT_TRUE(emu.Running());
    TempDir dir;
    PosixSerialPort port;
    SystemClock clock;
    RecordingHost host;
    host.onProcessMessages = [] { QCoreApplication::processEvents(); };
    FakeDialogs dialogs;
    dialogs.saveAnswer = (dir.path / "selftest").string();
    FakePortLister portList;
    AppContext context{port, clock, host, dialogs, dir.path.string() + "/", "", Locale{}, portList};
    TMainForm main(context);
    TSelfTestForm selfTest(context);
    main.SelfTestForm = &selfTest;

    // Found: local control, SLD 1 off and SLD 2 on at the front panel, attenuation 4.
    emu.Control("switches A2");
    main.Driver->Open(emu.LinkPath());
    ASSERT_TRUE(main.Driver->DeviceValid);
    for (const char* command : {"MU", "UA4", "ML"}) main.Driver->Request(command);
    ASSERT_FALSE(main.Driver->RemoteMode);
    std::vector<std::string> found;
    ASSERT_TRUE(EmulatorProcess::WaitFor([&] {
        found = emu.Control("state");
        return std::find(found.begin(), found.end(), "channel 2 07") != found.end();
    })) << "SLD 2 settled before the test";
    ASSERT_THAT(found, Contains("attenuation 4"));
    ASSERT_THAT(found, Contains("mode local"));
    emu.ClearReceived();

    main.SelfTestRequested = true;
    main.Timer1Timer();

    EXPECT_EQ(dialogs.confirmations.size(), 1u);
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_THAT(host.messages, IsEmpty());
    EXPECT_TRUE(selfTest.TestFinished);
    EXPECT_FALSE(main.SelfTestRequested);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(main.Timer1->isActive()) << "polling goes on";
    EXPECT_TRUE(main.Driver->DeviceValid) << "every command was answered";
    const auto& lines = selfTest.Report().Lines();
    EXPECT_THAT(lines, Contains("Channel 1 temperature stabilized in 0 seconds"));
    EXPECT_THAT(lines, Contains("Channel 2 temperature stabilized in 0 seconds"));
    EXPECT_THAT(lines, Contains("SLD1 activated\tSLD2 activated\t"));
    EXPECT_THAT(lines, Contains("Attenuation = 4"));
    EXPECT_TRUE(std::filesystem::exists(dir.path / "selftest.rtf"));

    const auto received = emu.ReceivedTexts();
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received.front(), "I");
    EXPECT_THAT(std::vector<std::string>(received.end() - 3, received.end()), ElementsAre("UA4", "US1", "ML"));
    // The channels re-activated by the test settle again; then nothing differs.
    std::vector<std::string> left;
    EXPECT_TRUE(EmulatorProcess::WaitFor([&] {
        left = emu.Control("state");
        return left == found;
    })) << ::testing::PrintToString(left) << "\nfound\n" << ::testing::PrintToString(found);
    main.Driver->Close();
#endif
}

}  // namespace
}  // namespace qv::test
