/*
 * Checks how a single command's exchange tells an answer from a refusal, a line of another
 * exchange and silence. A table first gives AnswersCommand a command and a received line and
 * expects yes or no. The fixture tests then run CheckedRequest against scripted replies or timed
 * arrivals, and look at the outcome as well as at what the driver decoded. Times are counted from
 * the clock reading taken just before the request, so nothing may advance the clock in between.
 * The last test covers how WriteLog folds repeated records.
 */
#include "driver/checked_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/driver_fixture.h"

namespace qv::test {
namespace {

// --- which line answers which command ------------------------------------------

struct AnswerCase {
    const char* name;
    const char* command;
    const char* line;  // the reply's first line without its line end
    bool answers;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class AnswersCommandTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswersCommandTest, ByClassLettersAndForAParameterItsChannelAndRow) {
    EXPECT_EQ(AnswersCommand(GetParam().command, GetParam().line), GetParam().answers);
}

// UM15 asks for row 5 of SLD 1, so UM150019 answers it, while UM110019 is row 1 and UM250019 is
// SLD 2. For a mode command the second letter is the answer itself: ML answers even MU, but a bare
// M answers nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, AnswersCommandTest,
    ::testing::Values(AnswerCase{"Monitor", "UM15", "UM150019", true},
                      AnswerCase{"MonitorOfAnotherRow", "UM15", "UM110019", false},
                      AnswerCase{"MonitorOfAnotherSld", "UM15", "UM250019", false},
                      AnswerCase{"MonitorCutBeforeItsRow", "UM15", "UM1", false},
                      AnswerCase{"ServiceParameter", "UP10", "UP10SLD101", true},
                      AnswerCase{"ServiceParameterOfAnotherRow", "UP10", "UP11", false},
                      AnswerCase{"ServiceParameterSet", "SP230500", "SP230500", true},
                      AnswerCase{"Temperature", "UT", "UT1977", true},
                      AnswerCase{"TemperatureUnderN", "UT", "NT1977", true},
                      AnswerCase{"TemperatureGivenAMonitorValue", "UT", "UM150019", false},
                      AnswerCase{"Switches", "US?", "US2F", true},
                      AnswerCase{"ChannelStatesGivenSwitches", "UC?", "US2F", false},
                      AnswerCase{"Attenuation", "UA?", "UA3", true},
                      AnswerCase{"ModeQuery", "M?", "ML", true},
                      AnswerCase{"RemoteRefusedByTheSwitchSaysLocal", "MU", "ML", true},
                      AnswerCase{"ModeWithoutItsLetter", "M?", "M", false},
                      AnswerCase{"ModeGivenAValue", "M?", "UT1977", false},
                      AnswerCase{"Identification", "I", "I:QVM-D:12:123456", true},
                      AnswerCase{"EmptyLine", "UT", "", false},
                      AnswerCase{"Refusal", "UT", "!", false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the exchange -----------------------------------------------------------------

class CheckedRequestTest : public DriverFixture {};

// What goes on the wire is the plain request's; only the verdict is added.
TEST_F(CheckedRequestTest, SendsWhatRequestSendsAndDecodesOnlyAnAnswer) {
    OpenIdentified("I:QVM-D:12:123456\r\n");
    port.Expect("UT", "UT1977\r\n", 20);
    port.Expect("UT", "UM150123\r\n", 20);
    port.Expect("US?", "!\r\n", 20);

    EXPECT_EQ(CheckedRequest(driver, "UT").outcome, ReplyOutcome::Answered);
    EXPECT_EQ(driver.Temperature, 25);
    EXPECT_EQ(CheckedRequest(driver, "UT").outcome, ReplyOutcome::Missing) << "a line of another exchange is no reply";
    // Decoded, UM150123 would have gone to row 5 of channel 1, which is why this entry is read.
    EXPECT_EQ(driver.Channel(1).MonitorTable[5].Value, 0) << "a line of another exchange is not decoded";
    ASSERT_TRUE(driver.RemoteMode);
    EXPECT_EQ(CheckedRequest(driver, "US?").outcome, ReplyOutcome::Refused);
    EXPECT_FALSE(driver.RemoteMode) << "the refusal is decoded: not under remote control";

    // Each command goes out once, ended by CR LF; neither a missing reply nor a refusal makes it
    // go out again.
    EXPECT_EQ(port.Written(), "UT\r\nUT\r\nUS?\r\n");
    EXPECT_TRUE(port.UnusedExpectations().empty());
}

// Lines the instrument sends unasked, before and after the answer, within the
// waits of the exchange (50 ms, 50 ms more, a second more): the answer is the
// reply, wherever it comes; the unasked lines are logged and neither end the
// waits nor stand for a reply.
struct UnaskedCase {
    const char* name;
    // Without fast replies a wait runs to its end even after the answer has come; with them the
    // exchange ends on the answer. An answer at 70 ms thus ends it at 100 or at 70.
    bool fastReplies;
    std::vector<std::pair<int, const char*>> arrivals;  // ms after the command, bytes
    ReplyOutcome outcome;
    int endsAtMs;  // when the exchange is over, after the command
};

void PrintTo(const UnaskedCase& c, std::ostream* os) { *os << c.name; }

class UnaskedLinesTest : public CheckedRequestTest, public ::testing::WithParamInterface<UnaskedCase> {};

TEST_P(UnaskedLinesTest, TheReplyIsTheLineThatAnswers) {
    const UnaskedCase& c = GetParam();
    OpenIdentified("I:QVM-D:12:123456\r\n");
    driver.ErrorLogEnabled = true;
    driver.FastReplies = c.fastReplies;
    const std::int64_t sent = clock.ElapsedMs();
    // The arrivals are set up beforehand because CheckedRequest runs the whole exchange before it
    // returns; adding sent turns the relative times into clock times.
    for (const auto& [at, bytes] : c.arrivals) port.Arrive(sent + at, bytes);

    const CheckedReply reply = CheckedRequest(driver, "UT");

    EXPECT_EQ(reply.outcome, c.outcome) << UnreadReason("UT", reply);
    EXPECT_EQ(driver.Temperature, c.outcome == ReplyOutcome::Answered ? 25 : 0);
    EXPECT_EQ(clock.ElapsedMs() - sent, c.endsAtMs);
    // Every case has at least one US6F, so this record must appear whatever the outcome.
    EXPECT_THAT(Log(), ::testing::HasSubstr("Unasked US6F !EOL"));
    // A missing reply also makes the driver stop counting the device as valid.
    EXPECT_EQ(driver.DeviceValid, c.outcome == ReplyOutcome::Answered);
}

// The waits end 50, 100 and 1100 ms after the command. An answer at 600 ms falls in the last of
// them, so the slow exchange ends at 1100 and the fast one at 600; the unasked lines at 10 and 110
// ms shorten neither.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, UnaskedLinesTest,
    ::testing::Values(
        UnaskedCase{"BeforeTheAnswerInTheFirstWait", false, {{10, "US6F\r\n"}, {30, "UT1977\r\n"}}, ReplyOutcome::Answered, 50},
        UnaskedCase{"AroundTheAnswer", false, {{10, "US6F\r\nUT1977\r\nUS6F\r\n"}}, ReplyOutcome::Answered, 50},
        UnaskedCase{"AnswerInTheSecondWait", false, {{10, "US6F\r\n"}, {70, "UT1977\r\n"}}, ReplyOutcome::Answered, 100},
        UnaskedCase{"AnswerInTheLastWait", false, {{10, "US6F\r\n"}, {110, "US6F\r\n"}, {600, "UT1977\r\n"}},
                    ReplyOutcome::Answered, 1100},
        UnaskedCase{"NoAnswer", false, {{10, "US6F\r\n"}, {500, "US6F\r\n"}}, ReplyOutcome::Missing, 1100},
        UnaskedCase{"FastBeforeTheAnswer", true, {{10, "US6F\r\n"}, {30, "UT1977\r\n"}}, ReplyOutcome::Answered, 30},
        UnaskedCase{"FastAnswerInTheSecondWait", true, {{10, "US6F\r\n"}, {70, "UT1977\r\n"}}, ReplyOutcome::Answered, 70},
        UnaskedCase{"FastAnswerInTheLastWait", true, {{10, "US6F\r\n"}, {110, "US6F\r\n"}, {600, "UT1977\r\n"}},
                    ReplyOutcome::Answered, 600},
        UnaskedCase{"FastNoAnswer", true, {{10, "US6F\r\n"}, {500, "US6F\r\n"}}, ReplyOutcome::Missing, 1100}),
    [](const auto& info) { return std::string(info.param.name); });

// A record that repeats the one before it is written once, and then how often it came again.
TEST_F(CheckedRequestTest, ARepeatedLogRecordIsWrittenOnceWithItsCount) {
    OpenIdentified("I:QVM-D:12:123456\r\n");
    driver.ErrorLogEnabled = true;
    for (int i = 0; i < 1000; ++i) driver.WriteLog("GetLine ");
    // A different record makes the held-back count come out: the first of the 1000 was written and
    // 999 were counted. That gives three lines in the log: the record, its count and this one.
    driver.WriteLog("SendLine UT");
    const std::string log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    EXPECT_THAT(log, ::testing::HasSubstr("GetLine  !EOL\r\n"));
    EXPECT_THAT(log, ::testing::HasSubstr("Last record repeated 999 times !EOL\r\n"));
    EXPECT_THAT(log, ::testing::EndsWith("SendLine UT !EOL\r\n"));
}

}  // namespace
}  // namespace qv::test
