// The self-test sequence on the fake port and the virtual clock: the commands it
// sends, the report it writes, and the instrument it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/errors.h"
#include "support/selftest_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Contains;

using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "UP" n 0..6 and 9, the service parameters of one channel.
Lines ServiceQueries(int n) {
    Lines out;
    for (int k : {0, 1, 2, 3, 4, 5, 6, 9}) out.push_back("UP" + std::to_string(n) + std::to_string(k));
    return out;
}

// "UM" n 1..8, the measured parameters of one channel.
Lines MonitorQueries(int n) {
    Lines out;
    for (int j = 1; j <= 8; ++j) out.push_back("UM" + std::to_string(n) + std::to_string(j));
    return out;
}

// One ready channel measured alone: on, settle, measure, states, off.
Lines SingleMeasurement(int n) {
    const std::string on = "UC" + std::to_string(n);
    return Lines{on, "UT"} + MonitorQueries(n) + Lines{"UC?", on};
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Report lines with their tabs made visible, the way the golden file holds them.
std::string VisibleTabs(const Lines& lines) {
    std::string out;
    for (const auto& line : lines) {
        for (char c : line) out += c == '\t' ? std::string("\\t") : std::string(1, c);
        out += '\n';
    }
    return out;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An absolute path: __FILE__ may be relative to the build folder (a compiler
// cache rewrites it so), and the tests run in another folder.
const std::filesystem::path kDataDir = QV_TEST_DATA_DIR;

class SelfTestSequenceTest : public SelfTestFixture {
protected:
    // Four SLDs with an attenuator at step 3, under local control; SLD 1 and 3
    // enabled and SLD 1 shining when the test begins. The channels settle at
    // once, fail with a TEC error, never settle, and settle after 2 s.
    void ConnectFourSldInstrument(bool remote = false) {
        auto& i = Connect(4, true, remote);
        i.SetEnableSwitch(1, true);
        i.SetEnableSwitch(3, true);
        i.outputs[0] = true;
        i.currentLimit[3] = true;
        i.thermal = {ScriptedInstrument::StableAfter(0), ScriptedInstrument::TecErrorAfter(1000),
                     ScriptedInstrument::NeverStable(), ScriptedInstrument::StableAfter(2000)};
    }
};

TEST_F(SelfTestSequenceTest, FourSldsWithAttenuatorUnderLocalControl) {
    ConnectFourSldInstrument();
    const StopRequest notRequested;
    EXPECT_EQ(RunSequence(&notRequested), SelfTestSequence::Outcome::Finished);

    const Lines expected =
        Lines{"I", "MU", "US?", "UC?", "UC9", "US1", "US3", "UO"} + ServiceQueries(1) + ServiceQueries(2) +
        ServiceQueries(3) + ServiceQueries(4) + Lines{"UL", "UA?"} + MonitorQueries(1) + MonitorQueries(2) +
        MonitorQueries(3) + MonitorQueries(4) +
        // stable at the first poll: 5 s of polls every 50 ms
        Lines{"US1", "UC? x100", "UM11"} +
        // TEC error at 1 s: polled until then, then deactivated again
        Lines{"US2", "UC? x20", "UM21", "US2"} +
        // never stable: one-poll cycles until a cycle starts at 15 s
        Lines{"US3", "UC? x300", "UM31", "US3"} +
        // stable from 2 s: 39 unsteady polls, then 5 s of steady ones
        Lines{"US4", "UC? x139", "UM41"} + Lines{"UA0"} + SingleMeasurement(1) + SingleMeasurement(4) +
        Lines{"UC9", "UT", "UC9", "UT"} +
        // attenuation back to 3, SLD 3 enabled and SLD 4 disabled again, local control
        Lines{"UA3", "US3", "US4", "ML"};
    // The single measurements of a ready channel are "UC" n, "UT", the eight "UM"
    // and "UC?" then "UC" n again; adjacent equal lines compress, so compare the
    // compressed form of the expected list as well.
    EXPECT_THAT(Commands(), ElementsAreArray(Compressed(expected)));
    EXPECT_EQ(saveOffers, 1);

    // Found: local, SLD 1 and 3 enabled, attenuation 3; left the same, outputs off.
    EXPECT_FALSE(instrument->remote);
    EXPECT_EQ(instrument->switches, 0x85);
    EXPECT_EQ(instrument->attenuation, 3);
    EXPECT_FALSE(instrument->AnyOutputOn());
}

TEST_F(SelfTestSequenceTest, FourSldReportMatchesTheReviewedGolden) {
    ConnectFourSldInstrument();
    RunSequence();
    EXPECT_EQ(VisibleTabs(ReportLines()), ReadFile(kDataDir / "selftest_report_four_sld.txt"));
    ASSERT_GE(ReportLines().size(), 2u);
    EXPECT_EQ(ReportLines()[0], "");
    EXPECT_EQ(ReportLines()[1], "15.12.2026 10:01:00");
}

TEST_F(SelfTestSequenceTest, TwoSldsWithoutAttenuatorUnderRemoteControl) {
    auto& i = Connect(2, false, true);
    i.SetEnableSwitch(2, true);
    i.thermal = {ScriptedInstrument::StableAfter(1000), ScriptedInstrument::StableAfter(1000)};
    RunSequence();

    const Lines expected = Lines{"I", "US?", "UC?", "US2", "UO"} + ServiceQueries(1) + ServiceQueries(2) +
                           Lines{"UL"} + MonitorQueries(1) + MonitorQueries(2) +
                           Lines{"US1", "UC? x119", "UM11", "US2", "UC? x119", "UM21"} + SingleMeasurement(1) +
                           SingleMeasurement(2) + Lines{"UC9", "UT", "UC9", "UT", "US1"};
    EXPECT_THAT(Commands(), ElementsAreArray(Compressed(expected)));
    for (const auto& command : port.WrittenLines()) EXPECT_FALSE(StartsWith(command, "UA")) << command;

    EXPECT_TRUE(instrument->remote);
    EXPECT_EQ(instrument->switches, 0x82);
    // The optical unit lists all four module places whatever the channel count.
    EXPECT_THAT(ReportLines(), Contains("Module 3 not installed"));
    EXPECT_THAT(ReportLines(), Contains("Module 4 not installed"));
    EXPECT_THAT(ReportLines(), Not(Contains(::testing::StartsWith("Attenuation = "))));
    // Two columns of cells in each block.
    EXPECT_THAT(ReportLines(), Contains("Module 1 parameters:\tModule 2 parameters:\t"));
    EXPECT_THAT(ReportLines(), Contains("SLD1 activated\tSLD2 activated\t"));
}

TEST_F(SelfTestSequenceTest, AttenuationAtStepZeroIsSetButNotRestored) {
    auto& i = Connect(1, true, true);
    i.attenuation = 0;
    RunSequence();
    Lines attenuationCommands;
    for (const auto& command : port.WrittenLines())
        if (StartsWith(command, "UA")) attenuationCommands.push_back(command);
    EXPECT_THAT(attenuationCommands, ElementsAre("UA?", "UA0"));
    EXPECT_THAT(ReportLines(), Contains("Attenuation = 0"));
}

TEST_F(SelfTestSequenceTest, RefusedRemoteControlEndsAfterModeCommand) {
    auto& i = Connect(4, true, false);
    i.acceptsRemote = false;
    RunSequence();
    EXPECT_THAT(port.WrittenLines(), ElementsAre("I", "MU"));
    EXPECT_THAT(ReportLines(), ElementsAre("", "15.12.2026 10:01:00", "QVM-Q #123456 v. 1.2", "", "USB mode failed"));
    EXPECT_EQ(saveOffers, 1);
}

// One channel's temperature wait, from its activation to its result line.
struct StabilisationCase {
    const char* name;
    ScriptedInstrument::ThermalBehaviour thermal;
    int polls;                 // "UC?" sent while waiting
    const char* resultLine;
    bool deactivatedAgain;     // "US1" follows "UM11"
};

void PrintTo(const StabilisationCase& c, std::ostream* os) { *os << c.name; }

class StabilisationTest : public SelfTestFixture, public ::testing::WithParamInterface<StabilisationCase> {};

TEST_P(StabilisationTest, WaitsAndReports) {
    const auto& c = GetParam();
    auto& i = Connect(1, false, true);
    i.thermal[0] = c.thermal;
    RunSequence();

    const Lines written = port.WrittenLines();
    const auto activation = std::find(written.begin(), written.end(), "US1");
    ASSERT_NE(activation, written.end());
    const auto measurement = std::find(activation, written.end(), "UM11");
    ASSERT_NE(measurement, written.end());
    EXPECT_EQ(std::count(activation, measurement, "UC?"), c.polls);
    EXPECT_EQ(measurement - activation, c.polls + 1) << "only polls between activation and UM11";
    EXPECT_EQ(measurement + 1 != written.end() && *(measurement + 1) == "US1", c.deactivatedAgain);

    const auto& lines = ReportLines();
    const auto activated = std::find(lines.begin(), lines.end(), "Channel 1 activated");
    ASSERT_NE(activated, lines.end());
    ASSERT_GE(lines.end() - activated, 4);
    EXPECT_EQ(*(activated + 1), "I_TEC = 1.21A");
    EXPECT_EQ(*(activated + 2), c.resultLine);
    EXPECT_EQ(*(activated + 3), "");
    EXPECT_FALSE(i.EnableSwitch(1)) << "the enable switch is put back as it was found";
}

ScriptedInstrument::ThermalBehaviour StableDuring(std::int64_t from, std::int64_t until, std::int64_t again) {
    return [=](std::int64_t t) { return ScriptedInstrument::Thermal{(t >= from && t < until) || t >= again, false}; };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StabilisationTest,
    ::testing::Values(
        StabilisationCase{"StableAtFirstPoll", ScriptedInstrument::StableAfter(0), 100,
                          "Channel 1 temperature stabilized in 0 seconds", false},
        StabilisationCase{"NeverStable", ScriptedInstrument::NeverStable(), 300,
                          "Channel 1 temperature stabilization problem", true},
        StabilisationCase{"TecErrorAtFirstPoll", ScriptedInstrument::TecErrorAfter(0), 1, "Channel 1 TEC error",
                          true},
        // A cycle begun at 14 s breaks at 18 s: a new cycle may start and passes.
        StabilisationCase{"CycleAt14FollowedByCycleAt18", StableDuring(14000, 18000, 18050), 279 + 81 + 100,
                          "Channel 1 temperature stabilized in 18 seconds", false},
        // A cycle begun at 15 s that breaks is the last one.
        StabilisationCase{"CycleAt15IsTheLast", StableDuring(15000, 19000, 19050), 299 + 80 + 1,
                          "Channel 1 temperature stabilization problem", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The stable span and the stabilisation limit run on the monotonic clock: the
// wall clock set back or forward while a channel settles (a daylight-saving
// change, a time service) neither cuts the span short nor stretches it.
class StabilisationOverAClockStepTest : public SelfTestFixture, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(StabilisationOverAClockStepTest, TheStableSpanIsFiveSecondsWhateverTheWallClockDoes) {
    auto& i = Connect(1, false, true);
    i.thermal[0] = ScriptedInstrument::StableAfter(0);
    bool activated = false;
    int polls = 0;
    i.intercept = [&](const std::string& line, std::string&) {
        activated = activated || line == "US1";
        if (activated && line == "UC?" && ++polls == 20) clock.StepWallClock(GetParam());
        return false;
    };
    RunSequence();

    const Lines written = port.WrittenLines();
    const auto activation = std::find(written.begin(), written.end(), "US1");
    const auto measurement = std::find(activation, written.end(), "UM11");
    EXPECT_EQ(std::count(activation, measurement, "UC?"), 100) << "five seconds of polls, as without a step";
    EXPECT_THAT(ReportLines(), Contains("Channel 1 temperature stabilized in 0 seconds"));
}

INSTANTIATE_TEST_SUITE_P(WallClock, StabilisationOverAClockStepTest, ::testing::Values(-3600 * 1000, 3600 * 1000),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                             return std::string(info.param < 0 ? "SetBack" : "SetForward");
                         });

class InterlockTest : public SelfTestFixture {
protected:
    // The rows of the single-channel block: the 11 lines after its empty line.
    Lines SingleChannelBlock() const {
        const auto& lines = ReportLines();
        const auto allOutputs = std::find(lines.begin(), lines.end(), "All SLDs activated");
        EXPECT_NE(allOutputs, lines.end());
        const auto interlock = std::find(lines.begin(), allOutputs, "Output Disabled By Interlock");
        EXPECT_NE(interlock, allOutputs);
        // block (11 rows), "", "Output Disabled By Interlock", "", then step 18's empty line
        EXPECT_EQ(allOutputs - interlock, 3);
        EXPECT_EQ(*(interlock - 1), "");
        EXPECT_EQ(*(interlock + 1), "");
        return Lines(interlock - 12, interlock - 1);
    }
};

TEST_F(InterlockTest, OpenAtTheFirstEnabledChannelLeavesTheBlockEmpty) {
    auto& i = Connect(2, false, true);
    i.thermal = {ScriptedInstrument::StableAfter(0), ScriptedInstrument::StableAfter(0)};
    i.interlockClosed = false;
    RunSequence();
    EXPECT_THAT(SingleChannelBlock(), ElementsAreArray(Lines(11, "")));
    // Nothing switched on alone; the all-outputs measurement and the restoring still run.
    const Lines written = port.WrittenLines();
    const auto lastStabilisation = std::find(written.rbegin(), written.rend(), "UM21");
    EXPECT_THAT(Lines(lastStabilisation.base(), written.end()), ElementsAre("UC9", "UT", "UC9", "UT", "US1", "US2"));
}

TEST_F(InterlockTest, DisabledColumnsBeforeTheStopStay) {
    auto& i = Connect(2, false, true);
    i.thermal = {ScriptedInstrument::NeverStable(), ScriptedInstrument::StableAfter(0)};
    i.interlockClosed = false;
    RunSequence();
    Lines expected(11, "\t");
    expected[0] = "SLD1 disabled\t";
    EXPECT_THAT(SingleChannelBlock(), ElementsAreArray(expected));
}

TEST_F(InterlockTest, OpeningAtSwitchOnLeavesNoPowerCell) {
    auto& i = Connect(2, false, true);
    i.thermal = {ScriptedInstrument::StableAfter(0), ScriptedInstrument::StableAfter(0)};
    i.intercept = [&i](const std::string& line, std::string&) {
        if (line == "UC1") i.interlockClosed = false;
        return false;
    };
    RunSequence();
    const Lines block = SingleChannelBlock();
    EXPECT_EQ(block[0], "SLD1 activated\t");
    EXPECT_EQ(block[1], "") << "no output power cell once the interlock reads open";
    EXPECT_EQ(block[2], "I_TEC = 1.21A\t");
    EXPECT_EQ(block[10], "Current limit - 0\t");
}

// A stop requested while one command is answered: the run sends nothing more of
// its own, puts the instrument back the way an error does and offers no save;
// once the putting back has begun it runs to its end.
struct StopCase {
    const char* name;
    const char* command;  // the stop is requested while the first of these is answered
    Lines after;          // everything sent after it
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public SelfTestSequenceTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, EndsAtTheNextExchangeWithTheInstrumentAsFound) {
    const StopCase& c = GetParam();
    ConnectFourSldInstrument();
    StopRequest stop;
    instrument->intercept = [&](const std::string& line, std::string&) {
        if (line == c.command) stop.Request();
        return false;
    };

    EXPECT_EQ(RunSequence(&stop), SelfTestSequence::Outcome::Stopped);

    const Lines written = port.WrittenLines();
    const auto inFlight = std::find(written.begin(), written.end(), c.command);
    ASSERT_NE(inFlight, written.end());
    EXPECT_THAT(Lines(inFlight + 1, written.end()), ElementsAreArray(c.after));
    EXPECT_EQ(saveOffers, 0);
    // Found: local control, SLD 1 and 3 enabled, attenuation 3 (SLD 1's output is
    // off afterwards, as after a whole run).
    EXPECT_FALSE(instrument->remote);
    EXPECT_EQ(instrument->switches, 0x85);
    EXPECT_EQ(instrument->attenuation, 3);
    EXPECT_FALSE(instrument->AnyOutputOn());
}

INSTANTIATE_TEST_SUITE_P(
    Points, StopTest,
    ::testing::Values(
        // Remote control taken, nothing read yet: outputs off and local control again.
        StopCase{"WhileTakingRemoteControl", "MU", {"UC?", "UC9", "ML"}},
        // SLD 1 passed and SLD 2 is being activated.
        StopCase{"WhileStabilising", "US2", {"UC?", "UA3", "US?", "US2", "US3", "ML"}},
        // SLD 1 shines alone, attenuation at 0, SLD 3 failed and SLD 4 passed.
        StopCase{"WithAnOutputOn", "UC1", {"UC?", "UC9", "UA3", "US?", "US3", "US4", "ML"}},
        StopCase{"WhilePuttingBack", "UA3", {"US3", "US4", "ML"}},
        StopCase{"AfterPuttingBack", "ML", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The instrument's line hangs up while one command is answered (unplugged or
// switched off): the run ends there with the loss in its report, sends nothing
// more (no putting back, to a port that is gone or to an instrument that comes
// back afresh), offers no save and shows no box. The control mode to take back
// on the return is the one the run found.
struct LossCase {
    const char* name;
    bool foundRemote;
    const char* stopAt;    // a stop requested at this command first, or nothing
    const char* lostAt;    // the line hangs up while this command is answered
    bool changed;          // the run had changed the instrument by then
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LossTest : public SelfTestSequenceTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LossTest, EndsAtOnceAndSaysSo) {
    const LossCase& c = GetParam();
    ConnectFourSldInstrument(c.foundRemote);
    StopRequest stop;
    instrument->intercept = [&](const std::string& line, std::string& reply) {
        if (c.stopAt && line == c.stopAt) stop.Request();
        const bool armed = !c.stopAt || stop.Requested();
        if (!armed || line != c.lostAt) return false;
        port.HangUp();
        reply.clear();
        return true;
    };

    EXPECT_EQ(RunSequence(&stop), SelfTestSequence::Outcome::Lost);

    const Lines written = port.WrittenLines();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), c.lostAt) << "nothing is sent after the loss";
    EXPECT_EQ(saveOffers, 0);
    EXPECT_THAT(host.messages, IsEmpty());
    Lines tail{"", SelfTestSequence::kLostText};
    if (c.changed) tail.push_back(SelfTestSequence::kNotPutBackText);
    ASSERT_GE(ReportLines().size(), tail.size());
    EXPECT_EQ(Lines(ReportLines().end() - static_cast<long>(tail.size()), ReportLines().end()), tail);
    EXPECT_EQ(driver.RemoteBeforeLoss, c.foundRemote);
}

INSTANTIATE_TEST_SUITE_P(
    Points, LossTest,
    ::testing::Values(LossCase{"WhileIdentifying", false, nullptr, "I", false},
                      LossCase{"WhileTakingRemoteControl", false, nullptr, "MU", false},
                      LossCase{"WhileStabilising", false, nullptr, "US2", true},
                      LossCase{"WithAnOutputOnFoundRemote", true, nullptr, "UC1", true},
                      LossCase{"WhilePuttingBack", false, nullptr, "UA3", true},
                      // A stop at the second channel's activation, then the loss
                      // while putting the instrument back after it.
                      LossCase{"WhilePuttingBackAfterAStop", true, "US2", "US?", true}),
    [](const auto& info) { return std::string(info.param.name); });

class SelfTestErrorTest : public SelfTestFixture {};

TEST_F(SelfTestErrorTest, UndecodableReplyEndsTheRunAndPutsTheInstrumentBack) {
    auto& i = Connect(2, true, false);
    i.SetEnableSwitch(2, true);
    i.thermal = {ScriptedInstrument::StableAfter(0), ScriptedInstrument::StableAfter(0)};
    // The temperature reply of the first single measurement is garbled, with SLD 1 shining.
    i.intercept = [&i](const std::string& line, std::string& reply) {
        if (line != "UT" || !i.OutputOn(1)) return false;
        reply = "UTZZ";
        return true;
    };
    EXPECT_THROW(RunSequence(), EConvertError);
    EXPECT_EQ(saveOffers, 0);

    const Lines written = port.WrittenLines();
    const auto failed = std::find(written.begin(), written.end(), "UT");
    ASSERT_NE(failed, written.end());
    EXPECT_THAT(Lines(failed + 1, written.end()), ElementsAre("UC?", "UC9", "UA3", "US?", "US1", "ML"));
    EXPECT_FALSE(i.AnyOutputOn());
    EXPECT_EQ(i.switches, 0x82);
    EXPECT_EQ(i.attenuation, 3);
    EXPECT_FALSE(i.remote);
}

TEST_F(SelfTestErrorTest, ErrorBeforeTheSwitchesAreReadRestoresOnlyTheMode) {
    auto& i = Connect(2, true, false);
    i.SetEnableSwitch(1, true);
    i.intercept = [](const std::string& line, std::string& reply) {
        if (line != "US?") return false;
        reply = "USXY";
        return true;
    };
    EXPECT_THROW(RunSequence(), EConvertError);
    EXPECT_THAT(port.WrittenLines(), ElementsAre("I", "MU", "US?", "UC?", "ML"));
    EXPECT_EQ(i.switches, 0x81);
    EXPECT_FALSE(i.remote);
}

TEST_F(SelfTestErrorTest, FailingSaveComesAfterTheRestoring) {
    Connect(1, false, false);
    SelfTestSequence sequence(driver, clock, report, [] { throw EInOutError("Cannot create file"); });
    EXPECT_THROW(sequence.Run(), EInOutError);
    EXPECT_EQ(port.WrittenLines().back(), "ML");
    EXPECT_FALSE(instrument->remote);
}

TEST_F(SelfTestSequenceTest, RestartedRunStartsANewReport) {
    Connect(1, false, true);
    RunSequence();
    const std::size_t first = ReportLines().size();
    RunSequence();
    EXPECT_EQ(ReportLines().size(), first);
    EXPECT_EQ(ReportLines()[0], "");
}

}  // namespace
}  // namespace qv::test
