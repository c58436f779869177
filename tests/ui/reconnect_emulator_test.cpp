// The program finds the instrument again by itself: the main window, with its
// self-test and service windows, on the real serial port against the emulator,
// which is unplugged in one state of the session and plugged in again a moment
// or a while later. The waits are generous bounds, not measurements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "console/MainUnit.h"
#include "selftest/SelfTestUnit.h"
#include "selftest/self_test_sequence.h"
#include "service/ServiceModeUnit.h"
#include "support/emulator_process.h"
#include "support/pump_until.h"
#include "support/real_link_context.h"

namespace qv::test {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::Eq;
using ::testing::IsEmpty;
using std::chrono::milliseconds;

#ifdef QV_EMULATOR_PATH

enum class While { Idle, Exchanging, Recording, SelfTesting, InServiceMode };

struct UnplugCase {
    const char* name;
    While during;
    bool remote;  // the operator had the instrument under remote control (or service mode)
    int awayMs;   // how long the instrument stays unplugged
    int boxes;    // the boxes the operator sees over the whole loss and return
};

void PrintTo(const UnplugCase& c, std::ostream* os) { *os << c.name; }

std::size_t LineCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

class UnplugTest : public ::testing::TestWithParam<UnplugCase> {
protected:
    UnplugTest() {
        real.host.onProcessMessages = [this] {
            QCoreApplication::processEvents();
            if (onExchange) onExchange();
        };
        form.SelfTestForm = &selfTest;
        form.ServiceModeForm = &service;
    }

    // Opens the window on the emulator, in the user view or the service view.
    void Start(bool serviceView) {
        ASSERT_TRUE(emu.Running());
        std::ofstream(real.dir.path / "quorvantidel.ini")
            << "[SERVICE]\nSERVICEVIEW=" << (serviceView ? 1 : 0) << "\n[COMPORT]\nNAME=" << emu.LinkPath() << "\n";
        form.FormShow();
        ASSERT_TRUE(form.Driver->DeviceValid);
    }

    void TakeRemoteControl() {
        form.RemoteBitBtn->click();
        ASSERT_TRUE(PumpUntil([&] { return form.Driver->RemoteMode && !form.OpticalUnitUnread; }));
        ASSERT_TRUE(PumpUntil([&] { return Received("UC?"); })) << "polling under remote control";
    }

    void Unplug() {
        recordLinesAtUnplug = LineCount(real.context.files.recordFile);
        emu.Control("unplug");
        unplugged = true;
    }

    bool Received(const std::string& text) {
        const auto texts = emu.ReceivedTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Everything the operator was asked or told in a box.
    std::size_t Boxes() const {
        const FakeDialogs& d = real.dialogs;
        return d.messages.size() + d.errors.size() + d.saveDialogs.size() + d.inputs.size() +
               real.host.messages.size();
    }

    EmulatorProcess emu{{"--model", "QVM-D", "--stabilise-ms", "300", "--noise", "no"}};
    RealLinkContext<> real;
    TMainForm form{real.context};
    // Declared after the main window, so they go first: the driver outlives them.
    TSelfTestForm selfTest{real.context};
    TServiceModeForm service{form};
    std::function<void()> onExchange;
    bool unplugged = false;
    std::size_t recordLinesAtUnplug = 0;
};

TEST_P(UnplugTest, TheInstrumentIsFoundAgainAndTheSessionGoesOnAsItWas) {
    const UnplugCase& c = GetParam();
    const bool serviceView = c.during == While::Recording || c.during == While::InServiceMode;
    Start(serviceView);
    if (c.remote) TakeRemoteControl();

    switch (c.during) {
    case While::Idle:
        Unplug();
        break;
    case While::Exchanging:
        // Replies come late, so the poll cycle's command is still in flight.
        emu.Control("delay 300");
        ASSERT_TRUE(PumpUntil([&] { return form.AwaitingReply; }));
        Unplug();
        emu.Control("delay 0");
        break;
    case While::Recording:
        onExchange = [this] {
            if (!unplugged && form.RecordingExchangesRunning && LineCount(real.context.files.recordFile) >= 1) Unplug();
        };
        form.Edit1->setText("1");
        form.CheckBox1->setChecked(true);
        break;
    case While::SelfTesting: {
        int exchanges = 0;
        onExchange = [this, exchanges]() mutable {
            if (!unplugged && selfTest.Running() && ++exchanges == 12) Unplug();
        };
        form.SelfTestRequested = true;
        break;
    }
    case While::InServiceMode:
        form.ServiceModeButton->click();
        ASSERT_TRUE(PumpUntil([&] { return service.isVisible(); })) << "service mode entered";
        Unplug();
        break;
    }

    ASSERT_TRUE(PumpUntil([&] { return unplugged && form.Driver->LinkLost; })) << "the loss is noticed";
    EXPECT_EQ(form.windowTitle().toStdString(), "Instrument disconnected - waiting for it on " + emu.LinkPath());
    EXPECT_TRUE(form.LinkStateLabel->isVisibleTo(&form)) << "the window says it too";
    EXPECT_EQ(form.LinkStateLabel->text(), form.windowTitle());
    EXPECT_FALSE(form.Driver->RemoteMode);
    EXPECT_FALSE(service.isVisible());
    EXPECT_TRUE(form.Label1->isHidden()) << "no value of an instrument that is gone";
    PumpUntil([] { return false; }, milliseconds(c.awayMs));
    EXPECT_TRUE(form.Driver->LinkLost) << "nothing answers while the instrument is away";
    EXPECT_EQ(LineCount(real.context.files.recordFile), recordLinesAtUnplug) << "no line while it is away";

    emu.ClearReceived();
    emu.Control("replug");
    ASSERT_TRUE(PumpUntil([&] { return form.Driver->DeviceValid && !form.Driver->LinkLost; }))
        << "identified again after the return";
    EXPECT_EQ(form.Driver->ChannelCount, 2);
    EXPECT_THAT(form.windowTitle().toStdString(), ::testing::StartsWith("Quorvantidel-M"));
    EXPECT_TRUE(form.LinkStateLabel->isHidden());
    EXPECT_EQ(LineCount(real.context.files.recordFile), recordLinesAtUnplug) << "no line for the time away";

    if (c.remote) {
        ASSERT_TRUE(PumpUntil([&] { return form.Driver->RemoteMode && Received("UC?"); }))
            << "remote control taken back and polling goes on";
        auto sent = emu.ReceivedTexts();
        const auto mu = std::find(sent.begin(), sent.end(), "MU");
        ASSERT_NE(mu, sent.end());
        EXPECT_THAT(std::vector<std::string>(sent.begin(), mu), Each(Eq("I"))) << "only the identification before";
    } else {
        PumpUntil([] { return false; }, milliseconds(600));
        EXPECT_FALSE(form.Driver->RemoteMode);
        EXPECT_THAT(emu.ReceivedTexts(), Each(Eq("I"))) << "under local control the program only listens";
    }
    EXPECT_FALSE(form.Driver->ServiceMode) << "service mode is not entered by itself";
    EXPECT_FALSE(service.isVisible());

    if (c.during == While::Recording) {
        ASSERT_TRUE(PumpUntil([&] { return LineCount(real.context.files.recordFile) > recordLinesAtUnplug; }))
            << "recording goes on after the return";
    }
    if (c.during == While::SelfTesting) {
        EXPECT_TRUE(selfTest.TestFinished);
        EXPECT_THAT(selfTest.Report().Lines(), Contains(SelfTestSequence::kLostText));
        EXPECT_TRUE(form.isEnabled());
        EXPECT_TRUE(form.Timer1->isActive());
    }
    if (c.during == While::InServiceMode) {
        EXPECT_THAT(real.dialogs.messages, Contains(TMainForm::kServiceModeEndedText));
    }
    EXPECT_EQ(Boxes(), static_cast<std::size_t>(c.boxes))
        << ::testing::PrintToString(real.dialogs.messages) << ::testing::PrintToString(real.host.messages);
}

INSTANTIATE_TEST_SUITE_P(
    States, UnplugTest,
    ::testing::Values(UnplugCase{"IdleUnderRemoteControl", While::Idle, true, 500, 0},
                      UnplugCase{"IdleUnderLocalControl", While::Idle, false, 500, 0},
                      UnplugCase{"IdleUnderRemoteControlForFiveSeconds", While::Idle, true, 5000, 0},
                      UnplugCase{"InTheMiddleOfAnExchange", While::Exchanging, true, 500, 0},
                      UnplugCase{"DuringARecordingStep", While::Recording, true, 500, 0},
                      // Found under local control: the run took remote control for
                      // itself, which is not taken back on the return.
                      UnplugCase{"DuringASelfTest", While::SelfTesting, false, 500, 0},
                      // Service mode counts as remote control: the return takes the
                      // instrument back into remote control, not into service mode.
                      UnplugCase{"InServiceMode", While::InServiceMode, true, 500, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A USB instrument may come back under another name; its serial number, as the
// system's port list gives it, finds it there. A pseudo-terminal has no USB
// identity, so the port list is a fake that gives the emulator's paths one.
TEST(UnplugToAnotherPath, AUsbInstrumentIsFoundUnderItsNewNameByItsSerialNumber) {
    EmulatorProcess first({"--model", "QVM-D"});
    ASSERT_TRUE(first.Running());
    RealLinkContext<> real;
    PortEntry before("port", first.LinkPath());
    before.serialNumber = "QV0042";
    real.portList.entries = {before};
    std::ofstream(real.dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << first.LinkPath() << "\n";
    TMainForm form(real.context);
    form.FormShow();
    ASSERT_TRUE(form.Driver->DeviceValid);
    form.RemoteBitBtn->click();
    ASSERT_TRUE(PumpUntil([&] { return form.Driver->RemoteMode && real.portList.calls > 0; }))
        << "under remote control, and the serial number is looked up";

    first.Control("unplug");
    ASSERT_TRUE(PumpUntil([&] { return form.Driver->LinkLost; }));
    EmulatorProcess second({"--model", "QVM-D", "--serial", "654321"});
    ASSERT_TRUE(second.Running());
    PortEntry after("port", second.LinkPath());
    after.serialNumber = "QV0042";
    real.portList.entries = {after};

    ASSERT_TRUE(PumpUntil([&] { return form.Driver->DeviceValid && !form.Driver->LinkLost; }));
    EXPECT_EQ(form.Driver->SerialNumber, "654321") << "the instrument on the new path answered";
    EXPECT_EQ(form.Driver->PortName, first.LinkPath()) << "the saved name stays first for the next loss";
    EXPECT_TRUE(PumpUntil([&] { return form.Driver->RemoteMode; })) << "remote control taken back";
    EXPECT_THAT(real.dialogs.messages, IsEmpty());
    EXPECT_THAT(real.host.messages, IsEmpty());
}

#endif

}  // namespace
}  // namespace qv::test
