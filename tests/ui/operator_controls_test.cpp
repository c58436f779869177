// The operator's controls: each handler sets its request field, and the poll cycle
// turns it into the command the instrument receives.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#include "platform/posix_serial_port.h"
#include "settings/SettingsUnit.h"
#include "support/emulator_process.h"
#include "support/real_link_context.h"
#include "support/main_form_fixture.h"

namespace qv::test {
namespace {

// Compared with exact equality against the lamp colours below, so it has to be the very RGB value
// the window paints a lit lamp with.
const QColor kLime(0, 255, 0);

// Masks to the low byte, so the output is two upper-case digits (0x4F gives "4F") and fits the
// three-character buffer with its terminator.
std::string Hex2(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// Just enough of the instrument to answer every command the main window sends.
struct FakeInstrument {
    // Has to stay within 1 to 4: it picks the model letter in the answer to "I" and bounds the
    // loops over the four states.
    int channels = 4;
    // One byte per SLD. Bit 0x20 is the one a "UC" command flips, so 0x05 is an SLD that is off
    // and 0x25 the same one on.
    std::array<std::uint8_t, 4> states{0x05, 0x05, 0x05, 0x05};  // enabled, temperature stable
    int attenuation = 5;
    // Bits 0 to 3 belong to switches 1 to 4, bit 5 to switch 6 and bit 7 to switch 7. Bit 5 starts
    // clear, which the test of the operator's tick relies on.
    std::uint8_t switches = 0x0F;
    // When set, a "US" command is still answered, but with the unchanged switches, so the window
    // sees a valid reply that contradicts the operator.
    bool refuseSwitches = false;
    char mode = 'L';

    // Joins a fixed "UC1" and two hex digits per channel: two channels that are both off give
    // "UC10505".
    std::string StatesReply() const {
        std::string reply = "UC1";
        for (int n = 0; n < channels; ++n) reply += Hex2(states[static_cast<std::size_t>(n)]);
        return reply;
    }

    // Takes a command without its line end and returns the reply without one; the responder in
    // Connect adds it. The tests run in sequence on the same object, so a command that changes a
    // state shows in later replies too.
    std::string Answer(const std::string& line) {
        // The model letter follows the channel count: 4 channels give "I:QVM-Q:12:123456", 2 give
        // "I:QVM-D:12:123456".
        if (line == "I") return std::string("I:QVM-") + "SDTQ"[channels - 1] + ":12:123456";
        if (line == "MU" || line == "MC") mode = 'U';
        if (line == "ML") mode = 'L';
        if (line.rfind("MS", 0) == 0) mode = 'S';
        // Comes after the mode changes above, so the answer names the new mode: "ML" is answered
        // "ML", and "MSH0H3" is answered "MS".
        if (line[0] == 'M') return std::string("M") + mode;
        if (line == "UC?") return StatesReply();
        if (line.rfind("UC", 0) == 0) {
            const int n = line[2] - '0';
            // The command toggles: "UC2" turns 0x05 of channel 2 into 0x25, and a second "UC2"
            // turns it back. Argument 9 toggles every fitted channel. A command sent twice would
            // therefore cancel itself.
            for (int i = 1; i <= channels; ++i)
                if (n == 9 || n == i) states[static_cast<std::size_t>(i - 1)] ^= 0x20;
            return StatesReply();
        }
        // Only a single digit sets the step. "UAS" changes nothing and is answered with the
        // present step, such as "UA5".
        if (line.size() == 3 && line.rfind("UA", 0) == 0 && line[2] >= '0' && line[2] <= '9') attenuation = line[2] - '0';
        if (line.rfind("UA", 0) == 0) return "UA" + std::to_string(attenuation);
        if (line.rfind("US", 0) == 0) {
            const char arg = line.size() > 2 ? line[2] : '?';
            // Maps the argument to a bit number: '2' gives 1, '6' gives 5 and '7' gives 7. Others,
            // the 'S' of "USS" among them, give -1 and only read the switches back.
            const int bit = arg >= '1' && arg <= '4' ? arg - '1' : arg == '6' ? 5 : arg == '7' ? 7 : -1;
            // Flips one bit: "US6" takes the initial 0x0F to 0x2F, and the reply becomes "US2F".
            if (bit >= 0 && !refuseSwitches) switches ^= static_cast<std::uint8_t>(1u << bit);
            return "US" + Hex2(switches);
        }
        // The low bits are set one per fitted channel: 4 channels give 0x40 | 0x0F, sent as "4F",
        // and 2 channels give "43".
        if (line == "UO") return "UO" + Hex2(0x40 | ((1u << channels) - 1)) + "541" + "2A12345";
        if (line == "UL") return "UL20";
        if (line == "UT") return "UT1977";
        if (line.rfind("SN", 0) == 0) return "SN" + line.substr(2);
        // The "UM" queries end here as well, since no test of this fixture checks a measured
        // value.
        return "?";
    }
};

// A settings dialog answered by the test instead of the operator.
class AnsweredSettingsForm : public TSettingsForm {
public:
    using TSettingsForm::TSettingsForm;
    // Runs while the dialog counts as open, so a test can look at the window at that moment or
    // throw from it. Left empty, the dialog returns at once.
    std::function<void()> whileOpen;

protected:
    // Replaces the modal loop, which would otherwise wait for an operator. An exception from the
    // callback passes through to whoever opened the dialog.
    void ShowModalDialog() override {
        if (whileOpen) whileOpen();
    }
};

// Joins the main window, the fake port and the FakeInstrument. Tests call a handler, let poll
// ticks pass and then compare the lines written to the port with what the window shows.
class OperatorControlsTest : public MainFormFixture {
protected:
    // A window connected to an instrument under remote control, with the
    // follow-up queries of the identification answered.
    void Connect(int channels, bool serviceView = false) {
        // Starting from a fresh instrument lets a test connect several times, as the table-driven
        // ones do, without inheriting the mode or switches of the previous case.
        instrument = FakeInstrument{};
        instrument.channels = channels;
        // The lambda reads the member at each reply, so a test may change a state or refuse
        // switches after connecting and the next answer shows it.
        port.SetResponder([this](const std::string& line) {
            return FakeSerialPort::Reply{instrument.Answer(line) + "\r\n", 30};
        });
        CreateForm();
        form->ServiceView = serviceView;
        // The tick counts in the tests are worked out from this delay: at 20 ms a tick, 3000 ms
        // are 150 ticks.
        form->PowerOnDelay = 3000;
        form->Driver->Open("ttyUSB0");
        ASSERT_TRUE(form->Driver->DeviceValid);
        // The instrument starts in local mode. The button only files a request, so the ticks that
        // follow are needed to send it and to get through the remaining queries.
        form->RemoteBitBtnClick();
        Ticks(100);
        ASSERT_TRUE(form->Driver->RemoteMode);
        // With no reply outstanding, a test's first command is not held up by an exchange left
        // over from connecting.
        ASSERT_FALSE(form->AwaitingReply);
        port.ClearWritten();
    }

    // Counts whole lines since the last ClearWritten, so "UC?" does not count as "UC2".
    int Sent(const std::string& line) const {
        const auto lines = port.WrittenLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // Lines written other than the routine queries.
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        // "UC?" is matched whole, because a prefix match would also hide the "UC2" and "UC9"
        // commands the tests look for. "UM" queries carry arguments and are matched by prefix.
        for (const std::string& line : port.WrittenLines())
            if (line != "UC?" && line != "UT" && line.rfind("UM", 0) != 0) commands.push_back(line);
        return commands;
    }
    // Gives null when the present view has no item of exactly that text, so callers check the
    // result before using it.
    QListWidgetItem* SwitchItem(const QString& text) const {
        const auto found = form->SwitchesCheckListBox->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The button colour of the window's palette, which is what an unlit lamp is painted with.
    QColor Face() const { return form->palette().color(QPalette::Button); }

    FakeInstrument instrument;
};

TEST_F(OperatorControlsTest, SldButtonSwitchesOnOnlyAfterThePowerOnDelayThenItsLampTurnsLime) {
    Connect(4);
    form->SLDsBitBtnClick(form->SldButtons[2]);
    EXPECT_EQ(form->ChannelToggleRequest, 2);
    // The lamp is lime straight after the press although nothing has been sent: this is the first
    // phase of the blinking, not a state reported by the instrument.
    EXPECT_EQ(form->LampColours[2], kLime);
    EXPECT_EQ(form->Timer2->interval(), 500);
    EXPECT_TRUE(form->Timer2->isActive());

    Ticks(145);  // 2.9 s: routine queries go on, the switch-on waits
    EXPECT_EQ(Sent("UC2"), 0);
    EXPECT_GT(Sent("UC?"), 5);
    // Makes 155 ticks, or 3.1 s, since the press, just past the 3 s delay.
    Ticks(10);
    EXPECT_EQ(Sent("UC2"), 1);
    EXPECT_EQ(form->ChannelToggleRequest, 0);

    // Leaves time for the reply to be read, so that the lamp now follows the reported state 0x25
    // and not the blinking.
    Ticks(5);
    EXPECT_TRUE(form->Driver->Channel(2).SldOn);
    EXPECT_EQ(form->LampColours[2], kLime);
    EXPECT_EQ(form->LampColours[1], Face());
    EXPECT_EQ(Commands(), std::vector<std::string>{"UC2"});
}

TEST_F(OperatorControlsTest, LampsBlinkUntilTheDeadlineAndThenAreLeftAlone) {
    Connect(4);
    form->SLDsBitBtnClick(form->SLDsBitBtn);
    for (std::size_t n = 1; n <= 4; ++n) EXPECT_EQ(form->LampColours[n], kLime);

    // Timer2's handler is called by hand, so each call is exactly one half of a blink: off, lime,
    // off.
    form->Timer2Timer();
    for (std::size_t n = 1; n <= 4; ++n) EXPECT_EQ(form->LampColours[n], Face());
    form->Timer2Timer();
    for (std::size_t n = 1; n <= 4; ++n) EXPECT_EQ(form->LampColours[n], kLime);
    form->Timer2Timer();
    EXPECT_EQ(form->LampColours[3], Face());

    // Moves the clock by the whole delay, which brings it to the deadline. A fourth blink would
    // have painted lime; the lamps stay unlit until the instrument reports the SLDs on.
    clock.Advance(3000);
    form->Timer2Timer();  // the deadline has come: the phase turns, nothing is painted
    EXPECT_TRUE(form->BlinkPhase);
    EXPECT_EQ(form->LampColours[3], Face());

    Ticks(5);
    EXPECT_EQ(Sent("UC9"), 1);
    Ticks(5);
    for (std::size_t n = 1; n <= 4; ++n) EXPECT_EQ(form->LampColours[n], kLime);
}

TEST_F(OperatorControlsTest, AllSldsBlinkOnlyTheFittedOnes) {
    Connect(3);
    // Taken out in the driver's own data, so the middle channel of a three-channel instrument
    // counts as not fitted while its neighbours do.
    form->Driver->Channel(2).Installed = false;
    form->SLDsBitBtnClick(form->SLDsBitBtn);
    EXPECT_EQ(form->LampColours[1], kLime);
    EXPECT_EQ(form->LampColours[2], Face());
    EXPECT_EQ(form->LampColours[3], kLime);
    EXPECT_NE(form->LampColours[4], kLime);
}

TEST_F(OperatorControlsTest, SecondPressWithdrawsThePowerOnAndNothingIsSent) {
    Connect(4);
    form->SLDsBitBtnClick(form->SLDsBitBtn);
    Ticks(50);
    form->SLDsBitBtnClick(form->SLDsBitBtn);
    EXPECT_EQ(form->ChannelToggleRequest, 0);

    form->Timer2Timer();  // blinking stops at once
    // 200 ticks are 4 s, longer than the delay counted from either press, so a switch-on that was
    // still pending would have gone out by now.
    Ticks(200);
    EXPECT_EQ(Commands(), std::vector<std::string>{});
    for (std::size_t n = 1; n <= 4; ++n) EXPECT_EQ(form->LampColours[n], Face());
}

TEST_F(OperatorControlsTest, PressingAnotherSldDuringTheDelayMovesTheRequestAndItsBlinking) {
    Connect(4);
    form->SLDsBitBtnClick(form->SldButtons[1]);
    Ticks(50);
    form->SLDsBitBtnClick(form->SldButtons[3]);
    EXPECT_EQ(form->LampColours[1], Face());
    EXPECT_EQ(form->LampColours[3], kLime);
    // The first press was 50 ticks earlier, so this is 195 ticks, or 3.9 s, after it and past its
    // deadline, but only 2.9 s after the second press.
    Ticks(145);
    EXPECT_EQ(Commands(), std::vector<std::string>{});  // the delay starts again with the new press
    // Brings the time since the second press to 160 ticks, or 3.2 s, so its delay is over and only
    // its SLD is switched.
    Ticks(15);
    EXPECT_EQ(Commands(), std::vector<std::string>{"UC3"});
}

TEST_F(OperatorControlsTest, WithAnSldAlreadyOnAnotherGoesAtTheNextFreeTickWithoutBlinking) {
    Connect(4);
    // 0x05 with bit 0x20 added: SLD 1 is on without the window having asked for it.
    instrument.states[0] = 0x25;
    // Limited to 100 ticks, so a state that never arrives fails the assertion below and does not
    // hang the test.
    for (int i = 0; i < 100 && !form->Driver->Channel(1).SldOn; ++i) Ticks(1);  // a routine query brings the state
    ASSERT_TRUE(form->Driver->Channel(1).SldOn);
    port.ClearWritten();

    form->SLDsBitBtnClick(form->SldButtons[3]);
    EXPECT_NE(form->LampColours[3], kLime);
    // The slower interval goes with no blinking; a press that has to wait for the delay sets 500.
    EXPECT_EQ(form->Timer2->interval(), 1000);
    // Four ticks are 80 ms, far below the 3 s delay, so the command can only have gone out without
    // waiting for it.
    Ticks(4);
    EXPECT_EQ(Commands(), std::vector<std::string>{"UC3"});
}

// Another instrument on the line: what was asked of the one before is not sent
// to it (the same one identified again keeps it, see the poll cycle's tests).
TEST_F(OperatorControlsTest, IdentificationDropsAWaitingPowerOnAndItsBlinking) {
    Connect(2);
    form->SLDsBitBtnClick(form->SldButtons[1]);
    // The serial number differs from the 123456 the instrument gave on connecting, which makes
    // this another instrument.
    form->Driver->ReadIdentification("I:QVM-D:12:654321\r\n");
    EXPECT_EQ(form->ChannelToggleRequest, 0);
    const QColor before = form->LampColours[1];
    form->Timer2Timer();
    form->Timer2Timer();
    EXPECT_EQ(form->LampColours[1], before);
    Ticks(200);
    EXPECT_EQ(Sent("UC1"), 0);
}

TEST_F(OperatorControlsTest, TrackBarQueuesItsStepAndDoesNotJumpBackWhileItWaits) {
    Connect(4);
    ASSERT_EQ(form->Driver->Attenuation, 5);
    ASSERT_EQ(form->TrackBar1->value(), 5);

    // The operator moves the bar while a routine query is out.
    while (!form->AwaitingReply) Ticks(1);
    {
        // Without the blocker, setValue would already call the handler through the slider's
        // signal. Here the position is set first and the handler is then called once, by the test.
        const QSignalBlocker blocker(form->TrackBar1);
        form->TrackBar1->setValue(3);
    }
    form->TrackBar1Change();
    EXPECT_EQ(form->PendingCommand, "UA3");
    // The bar is checked after every tick until the command goes out. Replies arriving meanwhile
    // still belong to the old step 5 and must not move it back from 3.
    while (Sent("UA3") == 0) {
        Ticks(1);
        ASSERT_EQ(form->TrackBar1->value(), 3);
        // Ends the loop after 60 s of virtual time if the command is never sent.
        ASSERT_LT(clock.ElapsedMs(), 60000);
    }
    Ticks(5);
    EXPECT_EQ(form->Driver->Attenuation, 3);
    EXPECT_EQ(form->TrackBar1->value(), 3);
    EXPECT_EQ(Commands(), std::vector<std::string>{"UA3"});
}

TEST_F(OperatorControlsTest, TrackBarAtTheDevicesStepQueuesNothingUnlessAnotherStepWaits) {
    Connect(4);
    form->TrackBar1Change();  // at 5, as the device
    EXPECT_EQ(form->PendingCommand, "");

    const QSignalBlocker blocker(form->TrackBar1);
    form->TrackBar1->setValue(2);
    form->TrackBar1Change();
    // The device is still at 5, so by itself this position would queue nothing. It has to replace
    // the waiting "UA2", or the device would end up at 2.
    form->TrackBar1->setValue(5);
    form->TrackBar1Change();  // back before "UA2" went out: the last position counts
    Ticks(10);
    EXPECT_EQ(Commands(), std::vector<std::string>{"UA5"});
    EXPECT_EQ(form->Driver->Attenuation, 5);
}

TEST_F(OperatorControlsTest, ButtonsLeadToTheirCommands) {
    struct Case {
        const char* name;
        void (TMainForm::*handler)();
        const char* command;
    };
    const Case cases[] = {
        {"Set as default", &TMainForm::Button2Click, "UAS"},
        {"Save switches", &TMainForm::SwitchesButtonClick, "USS"},
        {"Service", &TMainForm::ServiceModeButtonClick, "MSH0H3"},
        {"Local/Remote under remote control", &TMainForm::RemoteBitBtnClick, "ML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Connects anew for each case, since "ML" and "MSH0H3" change the instrument's mode and
        // would alter the start of the next case.
        Connect(2, true);
        (form.get()->*c.handler)();
        Ticks(5);
        EXPECT_EQ(Commands(), std::vector<std::string>{c.command});
    }
}

TEST_F(OperatorControlsTest, SwitchItemsQueueTheSwitchTheyStandFor) {
    struct Case {
        int channels;
        bool serviceView;
        const char* item;
        const char* command;
    };
    // Covers both views and different channel counts, because the list's contents vary with them
    // and the command must follow the item, not its row.
    const Case cases[] = {
        {4, false, "REMOTE CONTROL", "US6"}, {1, false, "REMOTE CONTROL", "US6"}, {2, true, "SLD2 ENABLE", "US2"},
        {2, true, "POWER MONITOR", "US7"},   {4, false, "SLD4 ENABLE", "US4"},    {3, true, "SLD1 ENABLE", "US1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SCOPED_TRACE(c.channels);
        Connect(c.channels, c.serviceView);
        QListWidgetItem* item = SwitchItem(c.item);
        ASSERT_NE(item, nullptr);
        form->SwitchesCheckListBoxClickCheck(item);
        // Only the part after "US" is queued: "US6" waits as "6".
        EXPECT_EQ(form->PendingSwitchArgument, std::string(c.command).substr(2));
        Ticks(5);
        EXPECT_EQ(Commands(), std::vector<std::string>{c.command});
    }
}

TEST_F(OperatorControlsTest, OperatorsTickIsReplacedByWhatTheDeviceReports) {
    Connect(2);
    instrument.refuseSwitches = true;
    QListWidgetItem* remote = SwitchItem("REMOTE CONTROL");
    ASSERT_NE(remote, nullptr);
    remote->setCheckState(Qt::Checked);  // the operator's tick, through the list's own signal
    EXPECT_EQ(form->PendingSwitchArgument, "6");
    Ticks(5);
    EXPECT_EQ(Sent("US6"), 1);
    // The refused command is answered "US0F" with bit 5 clear, so the tick is taken back.
    EXPECT_EQ(remote->checkState(), Qt::Unchecked);

    instrument.refuseSwitches = false;
    remote->setCheckState(Qt::Checked);
    Ticks(5);
    EXPECT_EQ(Sent("US6"), 2);
    // This time the reply is "US2F", bit 5 is set and the tick stays.
    EXPECT_EQ(remote->checkState(), Qt::Checked);
    EXPECT_EQ(form->PendingSwitchArgument, "");  // the device's answer queued nothing more
}

TEST_F(OperatorControlsTest, SerialButtonEntersTheSerialNumber) {
    Connect(2, true);
    dialogs.inputAnswers = {"654321"};
    form->BitBtn1Click();
    // The press only files the request; the entry box opens in the next poll tick, which also
    // sends the number.
    EXPECT_TRUE(form->SerialEntryRequested);
    Ticks(1);
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    // The box starts with the number from the identification reply.
    EXPECT_EQ(dialogs.inputs[0].initial, "123456");
    EXPECT_EQ(Sent("SN654321"), 1);
    EXPECT_EQ(form->Driver->SerialNumber, "654321");
}

TEST_F(OperatorControlsTest, SelfTestButtonAsksFirstAndCancelSendsNothing) {
    Connect(2);
    dialogs.confirmAnswer = false;
    form->ReportButtonClick();
    EXPECT_TRUE(form->SelfTestRequested);
    Ticks(1);
    EXPECT_EQ(dialogs.confirmations.size(), 1u);
    // The request is cleared on refusal too, otherwise the question would come up again on later
    // ticks.
    EXPECT_FALSE(form->SelfTestRequested);
    EXPECT_EQ(Commands(), std::vector<std::string>{});
}

TEST_F(OperatorControlsTest, ParameterTabChoosesTheParameterAndItsUnits) {
    CreateForm();
    // Tab indexes count from 0 and parameters from 1, so index 3 selects parameter 4.
    form->ParametersTabSet->setCurrentIndex(3);
    form->ParametersTabSetChange();
    EXPECT_EQ(form->ActiveParameter, 4);
    EXPECT_TRUE(form->Label1->isHidden()) << "no value without an instrument";
    EXPECT_TRUE(form->Label2->isHidden());

    Connect(2);
    form->ParametersTabSet->setCurrentIndex(4);
    form->ParametersTabSetChange();
    EXPECT_EQ(form->ActiveParameter, 5);
    EXPECT_EQ(form->Label2->text(), "Ohm");
    EXPECT_FALSE(form->Label1->isHidden());
    EXPECT_FALSE(form->Label2->isHidden());

    form->ParametersTabSet->setCurrentIndex(1);
    form->ParametersTabSetChange();
    EXPECT_EQ(form->ActiveParameter, 2);
    EXPECT_EQ(form->Label2->text(), "mA");
}

TEST_F(OperatorControlsTest, ConnectionStopsThePollWhileThePortIsChosenAndStartsItAfter) {
    // The configured port differs from the ttyUSB0 that Connect opens, so the device name checked
    // below shows that the handler opened the port again.
    WriteIni("[COMPORT]\nNAME=ttyUSB1\n");
    Connect(2);
    AnsweredSettingsForm settings(context);
    form->SettingsForm = &settings;
    // Starts as true so that the check fails if the dialog was never shown.
    bool pollingWhileOpen = true;
    settings.whileOpen = [&] { pollingWhileOpen = form->Timer1->isActive(); };
    ASSERT_TRUE(form->Timer1->isActive());

    form->SettingsButtonClick();
    EXPECT_FALSE(pollingWhileOpen);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(port.OpenedDevice(), "/dev/ttyUSB1");

    // Also when the port selection ends in an error.
    settings.whileOpen = [] { throw std::runtime_error("port gone"); };
    // The error still reaches the caller, and the poll timer has to be running again by then, or
    // the window would stop querying the instrument.
    EXPECT_THROW(form->SettingsButtonClick(), std::runtime_error);
    EXPECT_TRUE(form->Timer1->isActive());
    // The dialog is local to this test while the window belongs to the fixture and outlives it, so
    // the pointer is cleared before the dialog is destroyed.
    form->SettingsForm = nullptr;
}

TEST_F(OperatorControlsTest, CloseButtonClosesTheWindow) {
    CreateForm();
    form->show();
    ASSERT_TRUE(form->isVisible());
    form->CloseButtonClick();
    EXPECT_FALSE(form->isVisible());
}

// The whole path on a real serial line: button, request field, poll cycle, POSIX
// port, the emulated instrument, its reply, the decoder and the lamp.
TEST(OperatorControlsEmulatorTest, SldButtonReachesTheInstrumentOnlyAfterThePowerOnDelayAndLightsItsLamp) {
#ifndef QV_EMULATOR_PATH
    GTEST_SKIP() << "no emulator in this build";
#else
    EmulatorProcess emulator({"--model", "QVM-Q", "--remote", "--stabilise-ms", "0", "--noise", "no"});
    ASSERT_TRUE(emulator.Running());
    RealLinkContext<> real;
    auto& clock = real.clock;
    auto& host = real.host;
    auto& context = real.context;
    TMainForm form(context);
    // This test waits in real time, so the delay is shorter than the 3000 ms used with the virtual
    // clock.
    form.PowerOnDelay = 1500;
    // The program's own ticks, as Timer1 would run them, until the condition holds.
    const auto tickUntil = [&form](const std::function<bool()>& condition) {
        // The condition is polled, and each poll first runs one tick, so waiting is also what
        // drives the program forward.
        return EmulatorProcess::WaitFor([&] {
            form.Timer1Timer();
            QCoreApplication::processEvents();  // Timer2 blinks the lamps meanwhile
            return condition();
        });
    };
    const auto received = [&emulator](const std::string& line) {
        const auto texts = emulator.ReceivedTexts();
        return std::find(texts.begin(), texts.end(), line) != texts.end();
    };

    form.Driver->Open(emulator.LinkPath());
    ASSERT_TRUE(form.Driver->DeviceValid) << (host.messages.empty() ? "" : host.messages.back());
    form.RemoteBitBtnClick();
    ASSERT_TRUE(tickUntil([&] { return form.Driver->RemoteMode && form.Driver->Channel(2).TemperatureStable; }));
    // With an SLD already on, the press would be sent without the delay this test measures.
    ASSERT_FALSE(form.Driver->Channel(2).SldOn);
    emulator.ClearReceived();

    form.SLDsBitBtnClick(form.SldButtons[2]);
    // Read from the window itself, so the checks compare with the deadline it really uses and not
    // with an estimate made after the press.
    const std::int64_t deadline = form.PowerOnDeadline;
    // Up to shortly before the deadline the instrument hears only routine queries.
    ASSERT_TRUE(tickUntil([&] { return clock.MonotonicMs() >= deadline - 200; }));
    EXPECT_FALSE(received("UC2"));
    EXPECT_TRUE(received("UC?"));

    ASSERT_TRUE(tickUntil([&] { return received("UC2"); }));
    EXPECT_GE(clock.MonotonicMs(), deadline);
    ASSERT_TRUE(tickUntil([&] { return form.Driver->Channel(2).SldOn && form.LampColours[2] == kLime; }));
    // Looks at a pixel of the button's icon, since the colour stored in LampColours alone does not
    // prove that the lamp was painted.
    EXPECT_EQ(form.SldButtons[2]->icon().pixmap(QSize(32, 16), 1.0).toImage().pixelColor(9, 8), kLime);
    const auto texts = emulator.ReceivedTexts();
    // Exactly one, because the command toggles and a repeat would switch the SLD off again.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "UC2"), 1);
    form.Driver->Close();
#endif
}

}  // namespace
}  // namespace qv::test
