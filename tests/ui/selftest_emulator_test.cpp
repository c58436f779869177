// The self-test from end to end: the poll cycle hands over to the self-test
// window, which runs the whole sequence on the real serial port against the
// emulator, saves its report and leaves the instrument as it found it; also
// when the main window is asked to close in the middle of the run, and when the
// operator cancels it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "console/MainUnit.h"
#include "platform/fakes/fake_port_lister.h"
#include "platform/fakes/recording_host.h"
#include "platform/ini_file.h"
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
using ::testing::Not;

#ifdef QV_EMULATOR_PATH

class SelfTestEmulatorTest : public ::testing::Test {
protected:
    SelfTestEmulatorTest() {
        host.onProcessMessages = [this] {
            QCoreApplication::processEvents();
            if (onExchange) onExchange();
        };
        dialogs.saveAnswer = (dir.path / "selftest").string();
        form.SelfTestForm = &selfTest;
    }

    // Found: local control, SLD 1 off and SLD 2 on at the front panel, attenuation 4.
    void SetUp() override {
        ASSERT_TRUE(emu.Running());
        emu.Control("switches A2");
        form.Driver->Open(emu.LinkPath());
        ASSERT_TRUE(form.Driver->DeviceValid);
        for (const char* command : {"MU", "UA4", "ML"}) form.Driver->Request(command);
        ASSERT_FALSE(form.Driver->RemoteMode);
        ASSERT_TRUE(EmulatorProcess::WaitFor([&] {
            found = emu.Control("state");
            return std::find(found.begin(), found.end(), "channel 2 07") != found.end();
        })) << "SLD 2 settled before the test";
        ASSERT_THAT(found, Contains("attenuation 4"));
        ASSERT_THAT(found, Contains("mode local"));
        emu.ClearReceived();
    }

    // The channels re-activated by the test settle again; then nothing differs.
    void ExpectInstrumentAsFound() {
        std::vector<std::string> left;
        EXPECT_TRUE(EmulatorProcess::WaitFor([&] {
            left = emu.Control("state");
            return left == found;
        })) << ::testing::PrintToString(left) << "\nfound\n" << ::testing::PrintToString(found);
    }

    // Runs onRequest once, at the first exchange after SLD 1 was switched on alone:
    // the run has then changed the attenuation, the enable switches and an output.
    void RequestWhileSld1Shines(std::function<void()> onRequest) {
        onExchange = [this, onRequest] {
            if (requested || !form.Driver->Channel(1).SldOn) return;
            requested = true;
            onRequest();
        };
    }

    // A run that `stop` ends while SLD 1 shines: it ends without a box or a save
    // dialog.
    void RunStoppedWhileSld1Shines(std::function<void()> stop) {
        RequestWhileSld1Shines(std::move(stop));
        form.SelfTestRequested = true;
        form.PollTick();

        ASSERT_TRUE(requested);
        EXPECT_THAT(dialogs.messages, IsEmpty());
        EXPECT_THAT(dialogs.errors, IsEmpty());
        EXPECT_THAT(dialogs.saveDialogs, IsEmpty());
        EXPECT_TRUE(selfTest.TestFinished);
    }

    // What reached the instrument from SLD 1's switching on to the end.
    std::vector<std::string> ReceivedFromSld1On() {
        const auto received = emu.ReceivedTexts();
        const auto on = std::find(received.begin(), received.end(), "UC1");
        EXPECT_NE(on, received.end()) << "SLD 1 was switched on";
        return std::vector<std::string>(on, received.end());
    }

    EmulatorProcess emu{{"--model", "QVM-D", "--stabilise-ms", "300"}};
    TempDir dir;
    PosixSerialPort port;
    SystemClock clock;
    RecordingHost host;
    FakeDialogs dialogs;
    FakePortLister portList;
    AppContext context{port, clock, host, dialogs, BesideProgram(dir.path.string() + "/quorvantidel"), Locale{}, portList};
    TMainForm form{context};
    TSelfTestForm selfTest{context};
    std::vector<std::string> found;
    std::function<void()> onExchange;
    bool requested = false;
};

TEST_F(SelfTestEmulatorTest, RunsToTheEndAndLeavesTheInstrumentAsFound) {
    form.SelfTestRequested = true;
    form.Timer1Timer();

    EXPECT_EQ(dialogs.confirmations.size(), 1u);
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_THAT(host.messages, IsEmpty());
    EXPECT_TRUE(selfTest.TestFinished);
    EXPECT_FALSE(form.SelfTestRequested);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(form.Timer1->isActive()) << "polling goes on";
    EXPECT_TRUE(form.Driver->DeviceValid) << "every command was answered";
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
    ExpectInstrumentAsFound();
    form.Driver->Close();
}

TEST_F(SelfTestEmulatorTest, CloseBoxDuringTheRunIsRefusedWithOneNotice) {
    bool closed = true;
    RequestWhileSld1Shines([&] { closed = form.close(); });
    form.SelfTestRequested = true;
    form.PollTick();

    ASSERT_TRUE(requested);
    EXPECT_FALSE(closed);
    EXPECT_THAT(dialogs.messages, ElementsAre("Selftest is in progress"));
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_EQ(dialogs.saveDialogs.size(), 1u) << "the run went on to its end";
    EXPECT_THAT(selfTest.Report().Lines(), Contains("All SLDs activated"));
    EXPECT_FALSE(form.CloseHeld);
    EXPECT_NE(form.Driver->PortHandle, -1) << "the port stays open";
    EXPECT_TRUE(form.Timer1->isActive()) << "polling goes on";
    const auto received = emu.ReceivedTexts();
    EXPECT_EQ(std::count(received.begin(), received.end(), "ML"), 1) << "only the run's own, at its end";
    EXPECT_EQ(received.back(), "ML");
    ExpectInstrumentAsFound();
    form.Driver->Close();
}

TEST_F(SelfTestEmulatorTest, SignalDuringTheRunStopsItPutsTheInstrumentBackAndCloses) {
    ASSERT_NO_FATAL_FAILURE(RunStoppedWhileSld1Shines([&] { form.TerminationRequested(); }));
    EXPECT_THAT(selfTest.Report().Lines(), Not(Contains("All SLDs activated")));
    // The exchange in flight ("UT") ends the run: the putting back, then the
    // normal close hands the instrument back to local control once more.
    EXPECT_THAT(ReceivedFromSld1On(), ElementsAre("UC1", "UT", "UC?", "UC9", "UA4", "US?", "US1", "ML", "ML"));
    EXPECT_EQ(form.Driver->PortHandle, -1) << "the port is given back";
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(IniFile((dir.path / "quorvantidel.ini").string()).ValueExists("MainForm", "Top"))
        << "the window state is saved";
    ExpectInstrumentAsFound();
}

TEST_F(SelfTestEmulatorTest, CancelStopsTheRunAndLeavesTheInstrumentAsFoundWhileTheProgramGoesOn) {
    ASSERT_NO_FATAL_FAILURE(RunStoppedWhileSld1Shines([&] { selfTest.CancelButton->click(); }));
    const auto& lines = selfTest.Report().Lines();
    EXPECT_THAT(lines, Not(Contains("All SLDs activated")));
    EXPECT_EQ(lines.back(), TSelfTestForm::kCancelledText);
    // The exchange in flight ("UT") ends the run; the putting back follows.
    EXPECT_THAT(ReceivedFromSld1On(), ElementsAre("UC1", "UT", "UC?", "UC9", "UA4", "US?", "US1", "ML"));
    // Cancel ends the run, not the program.
    EXPECT_FALSE(form.CloseHeld);
    EXPECT_NE(form.Driver->PortHandle, -1);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(form.Timer1->isActive());
    ExpectInstrumentAsFound();
    form.Driver->Close();
}

#else
TEST(SelfTestEmulatorTest, NeedsTheEmulator) { GTEST_SKIP() << "no emulator in this build"; }
#endif

}  // namespace
}  // namespace qv::test
