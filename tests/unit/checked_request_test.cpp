#include "driver/checked_request.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(CheckedRequest(driver, "UT").outcome, ReplyOutcome::Other);
    EXPECT_EQ(driver.Channel(1).MonitorTable[5].Value, 0) << "a line of another exchange is not decoded";
    ASSERT_TRUE(driver.RemoteMode);
    EXPECT_EQ(CheckedRequest(driver, "US?").outcome, ReplyOutcome::Refused);
    EXPECT_FALSE(driver.RemoteMode) << "the refusal is decoded: not under remote control";

    EXPECT_EQ(port.Written(), "UT\r\nUT\r\nUS?\r\n");
    EXPECT_TRUE(port.UnusedExpectations().empty());
}

}  // namespace
}  // namespace qv::test
