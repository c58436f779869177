// The device's loop against the emulated instrument: it watches without taking
// the instrument from local control, writes go through one at a time, a long
// switch-on runs in the loop and Abort ends it with the SLDs off, the
// instrument is found again after an unplug, and the end hands back what the
// device took.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "connection/control.h"
#include "connection/record_format.h"
#include "device_error.h"
#include "platform/system_serial_port.h"
#include "source_poller.h"
#include "support/emulator_process.h"

namespace qv::tango {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Runs a real SourcePoller over a system serial port against an emulator process and checks it
// from both ends. StartPoller builds the settings, starts the loop and waits for its first
// attempt; after that the tests issue commands and wait on the poller's latest reading. OutputOn
// and Sent ask the emulator instead, so a wrong reading in the poller cannot hide what the
// instrument really did or received. The listener also records each reported state, which lets a
// test look for states that have already passed.
class SourcePollerTest : public ::testing::Test {
protected:
    // A failed ASSERT in here leaves only this helper, not the test that called it. The power-on
    // delay is 0 unless a test wants to catch the wait itself.
    void StartPoller(bool remoteAtStart, int powerOnDelayMs = 0) {
        PollerSettings settings;
        settings.connection.portName = emulator.LinkPath();
        settings.connection.timeoutSeconds = 5;
        settings.connection.fastReplies = true;
        settings.connection.configuration.powerOnDelayMs = powerOnDelayMs;
        settings.remoteAtStart = remoteAtStart;
        settings.pollPeriod = 100ms;
        settings.locale = CsvLocale();
        poller = std::make_unique<SourcePoller>(
            settings, [] { return std::make_unique<SystemSerialPort>(); },
            [this](const SourceReading& r) {
                // Tests read the list while the poller may still be reporting, so both sides take
                // the lock.
                const std::lock_guard lock(mutex);
                states.push_back(r.state);
            });
        poller->Start();
        ASSERT_TRUE(poller->AwaitFirstAttempt(10s));
        // Remote control wanted at start is taken only after this call, so a test that needs to
        // look at the time before it clears startedUp first.
        if (startedUp) poller->StartedUp();
    }

    // Compares the current state only, so a state that comes and goes between two looks can be
    // missed.
    bool WaitForState(SourceState state) {
        return test::EmulatorProcess::WaitFor([&] { return poller->Latest().state == state; });
    }
    // The prefix "channel 1 " is ten characters long, which is why the hex state byte is read from
    // position 10; this holds for one-digit numbers. A byte of 25 has bit 0x20 set and counts as
    // on. A channel the emulator does not list counts as off.
    bool OutputOn(int sld) {
        for (const std::string& line : emulator.Control("state"))
            if (line.rfind("channel " + std::to_string(sld) + " ", 0) == 0)
                return (std::stoi(line.substr(10), nullptr, 16) & 0x20) != 0;
        return false;
    }
    // Matches a whole command, not a part of one, among those received since the start or the last
    // ClearReceived.
    bool Sent(const std::string& command) {
        const auto texts = emulator.ReceivedTexts();
        return std::find(texts.begin(), texts.end(), command) != texts.end();
    }
    // A call that goes through gives "no error", so a missing refusal shows up as a plain
    // mismatch. Exceptions of other types are not caught and fail the test.
    std::string ReasonOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const DeviceError& error) {
            return error.Reason();
        }
        return "no error";
    }

    // The model has two SLDs, which makes 3 the first number out of range. The short stabilising
    // time keeps switch-on within the waits.
    test::EmulatorProcess emulator{{"--model", "QVM-D", "--noise", "no", "--stabilise-ms", "200"}};
    bool startedUp = true;  // as the server tells its devices once it is up
    std::unique_ptr<SourcePoller> poller;
    std::mutex mutex;
    std::vector<SourceState> states;
};

TEST_F(SourcePollerTest, UnderLocalControlItOnlyWatchesAndWritesAreRefused) {
    StartPoller(false);
    ASSERT_TRUE(WaitForState(SourceState::Disable)) << poller->Latest().status;
    const SourceReading reading = poller->Latest();
    EXPECT_EQ(reading.identity.model, "QVM-D");
    EXPECT_FALSE(reading.valuesValid);

    // The range is judged before the control mode: an attenuation of 2 is refused for local
    // control, but 10 and SLD 3 are refused as out of range although control is local too.
    EXPECT_EQ(ReasonOf([&] { poller->SwitchOn(1); }), kReasonLocalControl);
    EXPECT_EQ(ReasonOf([&] { poller->SetAttenuation(2); }), kReasonLocalControl);
    EXPECT_EQ(ReasonOf([&] { poller->SetAttenuation(10); }), kReasonOutOfRange);
    EXPECT_EQ(ReasonOf([&] { poller->SwitchOff(3); }), kReasonOutOfRange);
    EXPECT_FALSE(Sent("MU"));
    EXPECT_EQ(emulator.Control("state").empty(), false);

    // Checked again after Stop, because the end is where control would be handed back.
    poller->Stop();
    EXPECT_FALSE(Sent("MU"));
    EXPECT_FALSE(Sent("ML"));  // found local, left local: nothing to hand back
}

TEST_F(SourcePollerTest, RemoteThenWritesReachTheInstrumentAndTheEndHandsItBack) {
    StartPoller(false);
    ASSERT_TRUE(WaitForState(SourceState::Disable));
    poller->Remote();
    ASSERT_TRUE(WaitForState(SourceState::Off)) << poller->Latest().status;
    EXPECT_TRUE(poller->Latest().valuesValid);

    poller->SwitchOn(1);
    ASSERT_TRUE(WaitForState(SourceState::On)) << poller->Latest().status;
    EXPECT_TRUE(OutputOn(1));
    EXPECT_FALSE(OutputOn(2));
    poller->SetAttenuation(3);
    // The write shows in the reading only once the loop has carried it out and read back, hence
    // the wait.
    EXPECT_TRUE(test::EmulatorProcess::WaitFor([&] { return poller->Latest().values->attenuation == 3; }));
    poller->SwitchOff(kAllSlds);
    ASSERT_TRUE(WaitForState(SourceState::Off));
    EXPECT_FALSE(OutputOn(1));

    // Forgets the earlier traffic, so that the last command seen belongs to the stop.
    emulator.ClearReceived();
    poller->Stop();
    const auto sent = emulator.ReceivedTexts();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "ML");
}

TEST_F(SourcePollerTest, AbortEndsAPowerOnWaitWithTheSldsOffAndWritesWaitMeanwhile) {
    // A minute's delay cannot run out within the test's steps, so only Abort can end the wait.
    StartPoller(true, 60000);
    ASSERT_TRUE(WaitForState(SourceState::Off)) << poller->Latest().status;
    poller->SwitchOn(kAllSlds);
    // Read without waiting: SwitchOn itself must have set Running before it returns, or a client
    // could still see Off.
    EXPECT_EQ(poller->Latest().state, SourceState::Running) << "as the command returns";
    // Running alone does not prove that the countdown has begun, so the test waits for its text
    // before trying other writes.
    ASSERT_TRUE(test::EmulatorProcess::WaitFor([&] { return poller->Latest().status.find("(Abort stops it)") != std::string::npos; }))
        << poller->Latest().status;
    EXPECT_EQ(poller->Latest().state, SourceState::Running);
    EXPECT_EQ(ReasonOf([&] { poller->SetAttenuation(1); }), kReasonBusy);
    EXPECT_THAT(poller->Latest().status, HasSubstr("All SLDs go on in 60 s (Abort stops it)"));
    EXPECT_EQ(ReasonOf([&] { poller->StartSelfTest("/tmp/never.rtf"); }), kReasonBusy);

    poller->Abort();
    ASSERT_TRUE(WaitForState(SourceState::Off)) << poller->Latest().status;
    EXPECT_FALSE(OutputOn(1));
    EXPECT_FALSE(OutputOn(2));
    // The failure stays readable in the status although the state is back to Off.
    EXPECT_THAT(poller->Latest().status, HasSubstr("Switching every SLD on failed: Stopped: All SLDs stay off"));
    // The stop is over: the loop reads again, and a new write goes through.
    poller->SetAttenuation(5);
    EXPECT_TRUE(test::EmulatorProcess::WaitFor([&] { return poller->Latest().values->attenuation == 5; }));
}

// Until the server is up a stop signal could not hand anything back: nothing is taken.
TEST_F(SourcePollerTest, RemoteControlAtStartIsTakenOnlyOnceTheServerIsUp) {
    // Must come before StartPoller, which otherwise reports the server as up.
    startedUp = false;
    StartPoller(true);
    // Disable shows that the instrument was found and read as local, so the missing "MU" is not
    // just a loop that has yet to connect.
    ASSERT_TRUE(WaitForState(SourceState::Disable)) << poller->Latest().status;
    EXPECT_FALSE(Sent("MU"));
    poller->StartedUp();
    ASSERT_TRUE(WaitForState(SourceState::Off)) << poller->Latest().status;
    EXPECT_TRUE(Sent("MU"));
    poller->Stop();
    EXPECT_EQ(emulator.ReceivedTexts().back(), "ML");
}

TEST_F(SourcePollerTest, AnUnpluggedInstrumentIsFaultUntilItIsFoundAgainUnderRemoteControl) {
    StartPoller(true);
    ASSERT_TRUE(WaitForState(SourceState::Off));
    emulator.Control("unplug");
    ASSERT_TRUE(WaitForState(SourceState::Fault));
    EXPECT_THAT(poller->Latest().status, HasSubstr("disconnected"));
    EXPECT_FALSE(poller->Latest().valuesValid);
    // A lost instrument has its own reason, different from the port error of one that was never
    // opened.
    EXPECT_EQ(ReasonOf([&] { poller->SwitchOff(1); }), kReasonLost);

    emulator.Control("replug");
    // The test does not call Remote again: reaching Off means that the poller took control back by
    // itself. The state was Fault just before, so an old Off cannot satisfy the wait.
    ASSERT_TRUE(WaitForState(SourceState::Off)) << poller->Latest().status;
    EXPECT_TRUE(poller->Latest().valuesValid);
    const std::lock_guard lock(mutex);
    EXPECT_NE(std::find(states.begin(), states.end(), SourceState::Fault), states.end());
}

// Needs no emulator, and passes no listener.
TEST(SourcePollerStartTest, APortThatCannotBeOpenedIsAFaultThatSaysWhy) {
    PollerSettings settings;
    settings.connection.portName = "/nonexistent/port";
    settings.pollPeriod = 100ms;
    SourcePoller poller(settings, [] { return std::make_unique<SystemSerialPort>(); }, nullptr);
    poller.Start();
    // True means that the first attempt is over, not that it succeeded.
    ASSERT_TRUE(poller.AwaitFirstAttempt(10s));
    EXPECT_EQ(poller.Latest().state, SourceState::Fault);
    EXPECT_THAT(poller.Latest().status, HasSubstr("Cannot open port /nonexistent/port"));
    try {
        // The refusal must carry the cause of the failed opening, so that the caller learns more
        // than that there is no instrument.
        poller.Remote();
        ADD_FAILURE() << "Remote went through without an instrument";
    } catch (const DeviceError& error) {
        EXPECT_EQ(error.Reason(), kReasonPortError);
        EXPECT_THAT(error.what(), HasSubstr("Cannot open port"));
    }
}

}  // namespace
}  // namespace qv::tango
