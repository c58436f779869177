// The poll cycle on the fake port and the virtual clock: every tick is run by
// hand, so the tests see exactly which tick sends what.
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "shared_ui/radio_group.h"
#include "selftest/SelfTestUnit.h"
#include "support/main_form_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A reply the decoder ignores that answers the command: the instrument's
// refusal "?" + the command, enough to end the wait for its reply.
std::string NeutralReply(const std::string& command) { return "?" + command + "\r\n"; }

class PollCycleTest : public MainFormFixture {
protected:
    // A window whose driver has identified a four-SLD instrument on the fake port.
    // The requests that the identification itself queues are withdrawn, so each
    // test starts from a quiet link unless it says otherwise.
    TMainForm& Identified(bool remote, const std::string& model = "QVM-Q", bool keepQueued = false) {
        CreateForm();
        port.Arrive("I:" + model + ":12:123456\r\n");
        form->Driver->Open("ttyUSB0");
        form->Driver->RemoteMode = remote;
        if (!keepQueued) form->PendingCommand.clear();
        port.ClearWritten();
        return *form;
    }

    // Every written line answered at once with a reply the decoder ignores.
    void AnswerEverything() {
        port.SetResponder([](const std::string& line) { return FakeSerialPort::Reply{NeutralReply(line), 0}; });
    }

    // Runs n ticks and returns each line written with the number of its tick (from 1).
    std::vector<std::pair<int, std::string>> TicksRecording(int n) {
        std::vector<std::pair<int, std::string>> sent;
        for (int tick = 1; tick <= n; ++tick) {
            const std::size_t before = port.WrittenLines().size();
            Ticks(1);
            const auto lines = port.WrittenLines();
            for (std::size_t i = before; i < lines.size(); ++i) sent.emplace_back(tick, lines[i]);
        }
        return sent;
    }

    static std::vector<std::string> Texts(const std::vector<std::pair<int, std::string>>& sent) {
        std::vector<std::string> out;
        for (const auto& s : sent) out.push_back(s.second);
        return out;
    }

    std::string TraceLog() const {
        std::ifstream in(context.files.traceLog, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(PollCycleTest, AReplyInPiecesIsHandledAtTheTickThatBringsItsLineEndAndTheNextRequestGoesOutInThatTick) {
    Identified(true);
    form->PendingCommand = "UA3";
    Ticks(1);
    ASSERT_THAT(port.WrittenLines(), ElementsAre("UA3"));

    form->PendingSwitchArgument = "?";
    port.Arrive("U");
    Ticks(1);
    port.Arrive("A");
    Ticks(1);
    EXPECT_TRUE(form->AwaitingReply);
    EXPECT_EQ(form->Driver->Attenuation, 0);
    EXPECT_THAT(port.WrittenLines(), ElementsAre("UA3")) << "nothing else goes out while a reply is awaited";

    port.Arrive("3\r\n");
    Ticks(1);
    EXPECT_EQ(form->Driver->Attenuation, 3);
    EXPECT_THAT(port.WrittenLines(), ElementsAre("UA3", "US?"));
    EXPECT_TRUE(form->AwaitingReply) << "now waiting for the answer to US?";
    EXPECT_EQ(form->ReplyWaitTicks, 0);
}

// Reply collection: what arrives at each tick after a command, and what the cycle
// holds after the last of those ticks.
struct CollectionCase {
    const char* name;
    std::vector<std::string> arrivals;  // one entry per tick
    std::string buffer;                 // ReplyBuffer afterwards
    bool awaiting;                      // AwaitingReply afterwards
    int attenuation;                    // Attenuation afterwards (0 when nothing was decoded)
};

class ReplyCollectionTest : public PollCycleTest, public ::testing::WithParamInterface<CollectionCase> {};

TEST_P(ReplyCollectionTest, CollectsAcrossTicks) {
    const CollectionCase& c = GetParam();
    Identified(true);
    form->PendingCommand = "UA";
    Ticks(1);
    for (const std::string& bytes : c.arrivals) {
        port.Arrive(bytes);
        Ticks(1);
    }
    EXPECT_EQ(form->ReplyBuffer, c.buffer);
    EXPECT_EQ(form->AwaitingReply, c.awaiting);
    EXPECT_EQ(form->Driver->Attenuation, c.attenuation);
}

INSTANTIATE_TEST_SUITE_P(
    PollCycle, ReplyCollectionTest,
    ::testing::Values(
        CollectionCase{"ThreePieces", {"U", "A", "7\r\n"}, "", false, 7},
        // The line before the LF may be a late answer to an earlier asking: the
        // text after it, perhaps the awaited reply, is waited for.
        CollectionCase{"TextAfterTheLineEndIsWaitedFor", {"UA9\nUA"}, "UA9\nUA", true, 0},
        CollectionCase{"TheRestCompletesTheAwaitedReply", {"UA9\nUA", "5\r\n"}, "", false, 5},
        CollectionCase{"AnAnswerIsKeptWhileAnUnaskedLineEnds", {"UA5\r\nXX0", "1\r\n"}, "", false, 5},
        CollectionCase{"AtMostFortyCharactersOfTheTextRemain",
                       {"XX01\n" + std::string("0123456789012345678901234567890123456789ABCDEFGHIJ")},
                       "0123456789012345678901234567890123456789", true, 0},
        // A line that replies to nothing asked neither ends the wait nor is decoded.
        CollectionCase{"AnUnaskedLineAloneDoesNotEndTheWait", {"XX01\r\n", "XY\r\n"}, "", true, 0},
        CollectionCase{"AnUnaskedLineBeforeTheReply", {"US6F\r\n", "UA2\r\n"}, "", false, 2},
        CollectionCase{"NothingArrivedYet", {"", ""}, "", true, 0},
        // Lines nobody asked for, before and after the reply in one read: the
        // reply is the line that answers the command.
        CollectionCase{"UnaskedLinesAroundTheReply", {"XX01\r\nUA5\r\nXX02\r\n"}, "", false, 5},
        CollectionCase{"TheLastOfTwoAnswersIsTheReply", {"UA9\r\nXX01\r\nUA4\r\nXX02\r\n"}, "", false, 4}),
    [](const ::testing::TestParamInfo<CollectionCase>& info) { return std::string(info.param.name); });

TEST_F(PollCycleTest, AReplyTimesOutAtTheHundredAndFirstTickAndTheIdentificationStartsAgain) {
    Identified(true);
    form->Driver->ErrorLogEnabled = true;
    form->PendingCommand = "UA";
    Ticks(1);
    port.Arrive("UA");
    Ticks(100);
    EXPECT_TRUE(form->AwaitingReply) << "100 ticks without a line end still wait";
    EXPECT_TRUE(form->Driver->DeviceValid);
    EXPECT_EQ(TraceLog().find("timeout "), std::string::npos);

    Ticks(1);
    EXPECT_FALSE(form->AwaitingReply);
    EXPECT_FALSE(form->Driver->DeviceValid);
    EXPECT_EQ(form->ReplyBuffer, "");
    EXPECT_EQ(form->ReplyWaitTicks, 0);
    EXPECT_NE(TraceLog().find(" timeout UA !EOL"), std::string::npos) << TraceLog();
    EXPECT_FALSE(form->Panel6->isVisibleTo(form.get())) << "the lost device shows at once";
    EXPECT_FALSE(form->PowerLabel->isVisibleTo(form.get()));

    port.ClearWritten();
    port.Expect("I", "I:QVM-Q:12:123456\r\n");
    Ticks(1);
    // The identification queues "UA", which the same tick sends; the command that
    // timed out is not repeated.
    EXPECT_THAT(port.WrittenLines(), ElementsAre("I", "UA"));
    EXPECT_TRUE(form->Driver->DeviceValid);
}

// Lines keep coming, none of them the reply: the wait still ends at its time-out,
// counted from the command.
TEST_F(PollCycleTest, TheWaitForAReplyIsBoundedWhateverLinesCome) {
    Identified(true);
    form->PendingCommand = "UA";
    Ticks(1);
    for (int tick = 1; tick <= 100; ++tick) {
        port.Arrive("XX\r\nUA");
        Ticks(1);
    }
    EXPECT_TRUE(form->AwaitingReply) << "100 ticks still wait";
    EXPECT_TRUE(form->Driver->DeviceValid);

    port.Arrive("XX\r\nUA");
    Ticks(1);
    EXPECT_FALSE(form->AwaitingReply) << "the 101st gives the reply up";
    EXPECT_FALSE(form->Driver->DeviceValid);
}

// A flood of lines nobody asked for, two in every tick, while the instrument
// answers each command: the poll cycle goes on at its pace and a press of
// "Local/Remote" reaches the instrument.
struct FloodCase {
    const char* name;
    const char* line;
};

class FloodTest : public PollCycleTest, public ::testing::WithParamInterface<FloodCase> {
protected:
    std::vector<std::string> FloodTicks(int n) {
        std::vector<std::string> sent;
        for (int tick = 0; tick < n; ++tick) {
            for (int atMs : {5, 15}) port.Arrive(clock.ElapsedMs() + atMs, std::string(GetParam().line) + "\r\n");
            const std::size_t before = port.WrittenLines().size();
            Ticks(1);
            const auto lines = port.WrittenLines();
            sent.insert(sent.end(), lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
        }
        return sent;
    }
};

TEST_P(FloodTest, NeitherHoldsThePollCycleNorLosesAPress) {
    Identified(true);
    port.SetResponder([](const std::string& line) -> FakeSerialPort::Reply {
        if (line == "ML") return {"ML\r\n", 5};
        if (line == "UC?") return {"UC100000000\r\n", 5};
        if (line == "UT") return {"UT1900\r\n", 5};
        return {NeutralReply(line), 5};
    });

    const auto before = FloodTicks(60);
    EXPECT_GE(std::count(before.begin(), before.end(), "UC?") + std::count(before.begin(), before.end(), "UT"), 4)
        << "routine queries go on through the flood";

    form->RemoteBitBtnClick();
    const auto after = FloodTicks(30);
    EXPECT_THAT(after, ::testing::Contains("ML"));
    EXPECT_FALSE(form->Driver->RemoteMode) << "the instrument's answer was taken";
    EXPECT_TRUE(form->Driver->DeviceValid);
    EXPECT_THAT(host.messages, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lines, FloodTest,
                         ::testing::Values(FloodCase{"OfNoClassAsked", "XX0001"},
                                           FloodCase{"OfTheInstrumentsIdentification", "I:QVM-Q:12:123456"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An identification in the middle of the session, brought by a stray
// identification line taken for a reply, or after a reply that never came: the
// operator's requests stand for the instrument they were made for, and only for it.
struct IdentifiedAgainCase {
    const char* name;
    bool afterATimeOut;
    const char* identification;
    bool keeps;
};

class IdentifiedAgainTest : public PollCycleTest, public ::testing::WithParamInterface<IdentifiedAgainCase> {};

TEST_P(IdentifiedAgainTest, KeepsTheRequestsForTheSameInstrumentOnly) {
    const IdentifiedAgainCase& c = GetParam();
    Identified(true);
    form->PendingCommand = "UT";
    Ticks(1);
    form->RemoteBitBtnClick();
    form->SLDsBitBtnClick(form->SldButtons[2]);  // all off: waits the power-on delay
    if (c.afterATimeOut) {
        Ticks(101);
        ASSERT_FALSE(form->Driver->DeviceValid);
        port.Expect("I", c.identification);
    } else {
        port.Arrive(c.identification);
    }
    Ticks(1);

    const std::vector<std::string> identification = c.afterATimeOut ? std::vector<std::string>{"I"} : std::vector<std::string>{};
    std::vector<std::string> expected = {"UT"};
    expected.insert(expected.end(), identification.begin(), identification.end());
    expected.push_back(c.keeps ? "ML" : "UA");
    EXPECT_THAT(port.WrittenLines(), ElementsAreArray(expected));
    EXPECT_EQ(form->ChannelToggleRequest, c.keeps ? 2 : 0);
    EXPECT_TRUE(form->Driver->DeviceValid);
}

INSTANTIATE_TEST_SUITE_P(
    Identifications, IdentifiedAgainTest,
    ::testing::Values(IdentifiedAgainCase{"SameInstrumentAfterATimeOut", true, "I:QVM-Q:12:123456\r\n", true},
                      IdentifiedAgainCase{"AnotherInstrumentAfterATimeOut", true, "I:QVM-T:12:123456\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An identification line nobody asked for, while a reply is awaited, answers
// nothing asked: it is left aside, identifies nothing, and the reply that
// follows is taken.
TEST_F(PollCycleTest, AStrayIdentificationLineIsNoReply) {
    Identified(true);
    form->Driver->ErrorLogEnabled = true;
    form->PendingCommand = "UT";
    Ticks(1);
    port.Arrive("I:QVM-T:12:654321\r\n");
    Ticks(1);
    EXPECT_TRUE(form->AwaitingReply);
    EXPECT_EQ(form->Driver->SerialNumber, "123456");
    EXPECT_EQ(form->Driver->ChannelCount, 4);

    port.Arrive("UT1977\r\n");
    Ticks(1);
    EXPECT_FALSE(form->AwaitingReply);
    EXPECT_EQ(form->Driver->Temperature, 25);
    EXPECT_THAT(TraceLog(), ::testing::HasSubstr("Unasked I:QVM-T:12:654321 !EOL"));
}

// The reply to a routine query comes after its time-out, while the identification
// asks again: whole, or in pieces with long gaps.
struct LateReplyCase {
    const char* name;
    std::vector<std::pair<int, std::string>> arrivals;  // ms after the time-out, bytes
    int answerDelayMs;                                 // of the answer to "I"
};

class LateReplyTest : public PollCycleTest, public ::testing::WithParamInterface<LateReplyCase> {};

TEST_P(LateReplyTest, IsNotTakenForTheIdentificationAndPollingGoesOn) {
    const LateReplyCase& c = GetParam();
    Identified(true);
    form->PendingCommand = "UT";
    Ticks(102);
    ASSERT_FALSE(form->Driver->DeviceValid) << "the reply has timed out";
    ASSERT_THAT(port.WrittenLines(), ElementsAre("UT"));

    for (const auto& [afterMs, bytes] : c.arrivals) port.Arrive(clock.ElapsedMs() + afterMs, bytes);
    port.SetResponder([&c](const std::string& line) {
        if (line == "I") return FakeSerialPort::Reply{"I:QVM-Q:12:123456\r\n", c.answerDelayMs};
        return FakeSerialPort::Reply{NeutralReply(line), 0};
    });
    const auto sent = Texts(TicksRecording(150));

    EXPECT_THAT(host.messages, IsEmpty()) << "no Unsupported device";
    EXPECT_TRUE(form->Driver->DeviceValid);
    EXPECT_TRUE(form->Driver->RemoteMode) << "the instrument is still under remote control";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "I"), 1) << "one I, not one more at every tick";
    EXPECT_NE(std::find(sent.begin(), sent.end(), "UC?"), sent.end()) << "the routine queries go on";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LateReplyTest,
    ::testing::Values(
        // It comes between the first "I" and its answer, which is taken at a later tick.
        LateReplyCase{"WholeLine", {{60, "UT1900A\r\n"}}, 100},
        // Its pieces keep coming: no "I" goes out until they have stopped.
        LateReplyCase{"InPieces", {{0, "UT"}, {250, "19"}, {500, "00"}, {750, "A"}, {1000, "\r\n"}}, 0}),
    [](const ::testing::TestParamInfo<LateReplyCase>& info) { return std::string(info.param.name); });

TEST_F(PollCycleTest, AFullDiskIsToldOnceAndTheCommandsGoOn) {
    Identified(true);
    form->Driver->LogFileName = "/dev/full";
    form->Driver->ErrorLogEnabled = true;
    AnswerEverything();
    form->PendingCommand = "UA";
    const auto sent = Texts(TicksRecording(40));
    EXPECT_THAT(sent, ElementsAre("UA", "UC?", "UT", "UC?"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Cannot write the trace log /dev/full: No space left on device. The trace log is "
                                "off until the program is started again.");
    EXPECT_FALSE(form->Driver->ErrorLogEnabled);
}

TEST_F(PollCycleTest, RequestsAreServedOneAtATimeInTheirOrder) {
    Identified(true);
    form->Driver->ServiceMode = true;
    AnswerEverything();
    form->ChannelToggleRequest = 3;
    form->PowerOnDeadline = clock.MonotonicMs();
    form->PendingSwitchArgument = "1";
    form->PendingServiceCommand = "UP10";
    form->PendingCommand = "UA2";
    form->OpticalUnitRefreshRequested = true;
    form->ServiceModeRequested = true;
    form->ModeToggleRequested = true;

    const auto sent = TicksRecording(9);
    EXPECT_THAT(Texts(sent), ElementsAre("ML", "ML", "UO", "UL", "UA2", "UP10", "US1", "UC3"));
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].first, static_cast<int>(i) + 1) << sent[i].second;
    EXPECT_FALSE(form->ModeToggleRequested || form->ServiceModeRequested || form->OpticalUnitRefreshRequested ||
                 form->PowerLimitRefreshRequested);
    EXPECT_EQ(form->ChannelToggleRequest, 0);
}

TEST_F(PollCycleTest, AServiceCommandWaitsWhileTheDeviceIsNotInServiceMode) {
    Identified(true);
    AnswerEverything();
    form->PendingServiceCommand = "SP121";
    const auto sent = Texts(TicksRecording(40));
    EXPECT_EQ(form->PendingServiceCommand, "SP121");
    EXPECT_THAT(sent, ::testing::Not(::testing::Contains("SP121")));
    EXPECT_THAT(sent, ::testing::Contains("UC?")) << "routine queries go on";
}

struct ModeCommandCase {
    bool remote, service, serviceToggle;
    const char* model;
    const char* command;
};

TEST_F(PollCycleTest, ModeCommandsFollowTheModeAndTheModel) {
    const ModeCommandCase cases[] = {
        {true, false, false, "QVM-Q", "ML"},   {false, false, false, "QVM-Q", "MU"},
        {false, false, false, "QVMD-D", "MC"}, {false, false, false, "QVD", "MU"},
        {true, true, true, "QVM-Q", "ML"},     {true, false, true, "QVM-Q", "MSQ1W2"},
        {false, false, true, "QVM-Q", "MSQ1W2"},
    };
    for (const ModeCommandCase& c : cases) {
        Identified(c.remote, c.model);
        form->Driver->ServiceMode = c.service;
        form->ServiceAccessCode = "Q1W2";
        (c.serviceToggle ? form->ServiceModeRequested : form->ModeToggleRequested) = true;
        Ticks(1);
        EXPECT_THAT(port.WrittenLines(), ElementsAre(c.command)) << c.model << " remote " << c.remote;
    }
}

TEST_F(PollCycleTest, UnderLocalControlOnlyModeRequestsGoOutAndTheRestFollowsInRemoteMode) {
    Identified(false, "QVM-Q", true);
    ASSERT_EQ(form->PendingCommand, "UA") << "queued by the identification";
    form->PendingSwitchArgument = "3";
    form->ChannelToggleRequest = 1;
    form->PowerOnDeadline = clock.MonotonicMs();
    port.SetResponder([](const std::string& line) {
        return FakeSerialPort::Reply{line == "MU" ? "MU\r\n" : NeutralReply(line), 0};
    });
    Ticks(60);
    EXPECT_THAT(port.WrittenLines(), IsEmpty()) << "no routine queries and no requests in local mode";

    form->RemoteBitBtnClick();
    const auto sent = Texts(TicksRecording(20));
    EXPECT_THAT(sent, ElementsAre("MU", "UO", "UL", "UA", "US?", "UC1", "UC?"));
}

TEST_F(PollCycleTest, APowerOnRequestWaitsForItsDeadlineWhileRoutineQueriesGoOn) {
    Identified(true);
    AnswerEverything();
    form->ChannelToggleRequest = 2;
    form->PowerOnDeadline = clock.MonotonicMs() + 3000;

    const auto sent = TicksRecording(160);
    std::vector<int> toggles, routine;
    for (const auto& [tick, line] : sent) {
        if (line == "UC2") toggles.push_back(tick);
        if (line == "UC?" || line == "UT") routine.push_back(tick);
    }
    // The clock passes the deadline at tick 150 (3000 ms); the first tick after it is 151.
    ASSERT_THAT(toggles, ElementsAre(151));
    EXPECT_GE(routine.size(), 10u);
    EXPECT_LT(routine.front(), 150);
    EXPECT_EQ(form->ChannelToggleRequest, 0);
}

TEST_F(PollCycleTest, WithNoPowerOnDelayAnSldGoesOnAtTheNextFreeTick) {
    WriteIni("[SETTINGS]\nPOWERONDELAY=0\n[COMPORT]\nNAME=ttyUSB0\n");
    CreateForm();
    port.Arrive("I:QVM-Q:12:123456\r\n");
    form->FormShow();
    ASSERT_TRUE(form->Driver->DeviceValid);
    form->Driver->RemoteMode = true;
    form->PendingCommand.clear();
    port.ClearWritten();
    form->SLDsBitBtnClick(form->SldButtons[4]);
    Ticks(1);
    EXPECT_THAT(port.WrittenLines(), ElementsAre("UC4"));
}

// The routine rotation: the view, the model and the chosen parameter decide what
// goes out every eleventh idle tick.
struct RotationCase {
    const char* name;
    bool serviceView;
    const char* model;
    int sldIndex;         // item of RadioGroup1
    int activeParameter;  // 0: no tab active
    std::vector<std::string> queries;
};

class RotationTest : public PollCycleTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(RotationTest, SendsTheRoutineQueriesInTurn) {
    const RotationCase& c = GetParam();
    Identified(true, c.model);
    form->PollKindCount = c.serviceView ? 3 : 2;
    form->RadioGroup1->setItemIndex(c.sldIndex);
    form->ActiveParameter = c.activeParameter;
    AnswerEverything();

    const auto sent = TicksRecording(11 * static_cast<int>(c.queries.size()) + 5);
    ASSERT_GE(sent.size(), c.queries.size());
    std::vector<std::string> first(c.queries.size());
    for (std::size_t i = 0; i < c.queries.size(); ++i) first[i] = sent[i].second;
    EXPECT_THAT(first, ElementsAreArray(c.queries));
    // With prompt replies the next routine query goes out eleven ticks after one;
    // a kind left out of the turn costs one tick more.
    for (std::size_t i = 1; i < c.queries.size(); ++i) {
        const int gap = sent[i].first - sent[i - 1].first;
        if (c.activeParameter > 0) EXPECT_EQ(gap, 11) << i;
        else EXPECT_THAT(gap, ::testing::AnyOf(11, 12)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PollCycle, RotationTest,
    ::testing::Values(
        RotationCase{"UserViewQvmModel", false, "QVM-Q", 0, 1, {"UC?", "UT", "UC?", "UT"}},
        RotationCase{"UserViewOtherModel", false, "ABC-Q", 0, 3, {"UC?", "UM13", "UC?", "UM13"}},
        RotationCase{"ServiceViewQvmModel", true, "QVM-Q", 1, 5, {"UC?", "UT", "UM25", "UC?", "UT", "UM25"}},
        RotationCase{"ServiceViewOtherModel", true, "XYZ-T", 3, 8, {"UC?", "UM48", "UM48", "UC?"}},
        // No parameter tab active: the parameter query is left out of the turn.
        RotationCase{"NoParameterChosen", true, "QVM-Q", 0, 0, {"UC?", "UT", "UC?", "UT"}}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

TEST_F(PollCycleTest, NoParameterTabAndNoQvmModelLeavesOnlyTheChannelStatesInTurn) {
    Identified(true, "ABC-Q");
    form->ActiveParameter = 0;
    AnswerEverything();
    const auto sent = TicksRecording(40);
    ASSERT_FALSE(sent.empty());
    for (const auto& [tick, line] : sent) EXPECT_EQ(line, "UC?") << "tick " << tick;
}

TEST_F(PollCycleTest, SerialEntryStopsThePollTimerAndNoTickRunsWhileItsBoxIsOpen) {
    Identified(true);
    form->SerialEntryRequested = true;
    dialogs.inputAnswers = {"654321"};
    bool timerStoppedInBox = false;
    dialogs.onBox = [&] {
        timerStoppedInBox = !form->Timer1->isActive();
        form->PendingCommand = "UA";
        form->Timer1Timer();  // a tick arriving while the box is open
    };
    port.Expect("SN654321", "SN654321\r\n");
    Ticks(1);

    EXPECT_TRUE(timerStoppedInBox);
    EXPECT_TRUE(form->Timer1->isActive());
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].caption, form->windowTitle().toStdString());
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter Serial number");
    EXPECT_EQ(dialogs.inputs[0].initial, "123456");
    EXPECT_EQ(form->Driver->SerialNumber, "654321");
    EXPECT_FALSE(form->SerialEntryRequested);
    // The nested tick sent nothing; the same tick goes on to serve the request after the entry.
    EXPECT_THAT(port.WrittenLines(), ElementsAre("SN654321", "UA"));
}

TEST_F(PollCycleTest, ACancelledSerialEntrySendsTheCurrentNumberBack) {
    Identified(true);
    form->SerialEntryRequested = true;
    port.Expect("SN123456", "SN123456\r\n");
    Ticks(1);
    EXPECT_THAT(port.WrittenLines(), ElementsAre("SN123456"));
    EXPECT_EQ(form->Driver->SerialNumber, "123456");
}

TEST_F(PollCycleTest, ACancelledSelfTestIsWithdrawnAndSendsNothing) {
    Identified(true);
    form->SelfTestRequested = true;
    dialogs.confirmAnswer = false;
    dialogs.onBox = [&] { form->Timer1Timer(); };
    Ticks(1);
    EXPECT_THAT(dialogs.confirmations,
                ElementsAre("To continue self test disconnect optical cable from the device and put the lid on the "
                            "FC/APC adapter."));
    EXPECT_FALSE(form->SelfTestRequested);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_THAT(port.WrittenLines(), IsEmpty());
}

TEST_F(PollCycleTest, TheSelfTestRunsWithTheMainWindowDisabledAndItsModeEventsDetached) {
    Identified(true);
    TSelfTestForm selfTest(context, form.get());  // as the program makes it: owned by the main window
    form->SelfTestForm = &selfTest;
    form->SelfTestRequested = true;
    AnswerEverything();
    int exchanges = 0, whileDisabled = 0, whileDetached = 0, whileTimerStopped = 0, whileReportUsable = 0;
    host.onProcessMessages = [&] {
        ++exchanges;
        whileDisabled += form->isEnabled() ? 0 : 1;
        whileReportUsable += selfTest.isVisible() && selfTest.RichEdit1->isEnabled() ? 1 : 0;
        whileDetached += form->Driver->OnModeChanged ? 0 : 1;
        whileTimerStopped += form->Timer1->isActive() ? 0 : 1;
        form->Timer1Timer();  // ticks arriving during the test do nothing
    };
    Ticks(1);

    ASSERT_GT(exchanges, 0) << "the self-test talked to the instrument";
    EXPECT_EQ(whileDisabled, exchanges);
    EXPECT_EQ(whileDetached, exchanges);
    EXPECT_EQ(whileTimerStopped, exchanges);
    EXPECT_EQ(whileReportUsable, exchanges) << "the report can be scrolled while the main window is disabled";
    EXPECT_EQ(selfTest.Driver, form->Driver.get());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->Driver->OnModeChanged) << "re-attached after the test";
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_FALSE(form->SelfTestRequested);
}

TEST_F(PollCycleTest, AReplyThatCannotBeConvertedEndsTheTickInTheErrorBox) {
    Identified(true);
    form->PendingCommand = "UT";
    form->PendingSwitchArgument = "?";
    form->PollTick();
    port.Arrive("UTZZ010\r\n");
    form->PollTick();
    EXPECT_THAT(dialogs.errors, ElementsAre("'$ZZ' is not a valid integer value"));
    EXPECT_FALSE(form->AwaitingReply) << "the reply counts as handled";
    EXPECT_FALSE(form->TickRunning);
    EXPECT_THAT(port.WrittenLines(), ElementsAre("UT")) << "the rest of the tick is skipped";

    form->PollTick();
    EXPECT_THAT(port.WrittenLines(), ElementsAre("UT", "US?")) << "the next tick works as before";
}

TEST_F(PollCycleTest, ABlockingStepEndedByAnErrorStartsThePollTimerAgain) {
    Identified(true);
    form->SerialEntryRequested = true;
    // The entry's box fails (as a reply that cannot be read would, or any error).
    bool failed = false;
    dialogs.onBox = [&failed] {
        if (!std::exchange(failed, true)) throw EConvertError("'ZZ' is not a valid integer value");
    };
    form->Timer1->start();
    form->PollTick();
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_FALSE(form->SerialEntryRequested) << "the request is not asked again and again";
}

}  // namespace
}  // namespace qv::test
