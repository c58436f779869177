/*
 * Tests how Query waits for a reply and how ReadIdentification accepts, rejects or asks for an
 * identification. The port is scripted: Expect ties a reply to a command, and Arrive puts bytes on
 * the line whether or not anything was asked. The clock is moved by the driver's own waits or by
 * the test, so exact waiting times can be checked. Called with an empty text, ReadIdentification
 * asks with "I" itself, unless bytes already on the line or the quiet time after them hold it
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/driver_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class ExchangeTest : public DriverFixture {};

struct QueryCase {
    const char* command;
    bool deviceValid;
    const char* reply;       // answer of the instrument
    int delayMs;             // when it arrives after the command
    std::vector<int> sleeps;  // waits Query makes
    const char* result;
    bool validAfter;
};

class QueryWaitTest : public ExchangeTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryWaitTest, WaitsAndReturnsWhatArrived) {
    const QueryCase& c = GetParam();
    OpenIdentified();
    // Set after OpenIdentified, because this flag decides whether Query adds the long third wait.
    driver.DeviceValid = c.deviceValid;
    // An empty reply stands for silence: nothing is scripted.
    if (*c.reply) port.Expect(c.command, c.reply, c.delayMs);
    // Taken after opening, so that just the one call made by Query is counted.
    const int processedBefore = host.processCount;
    EXPECT_EQ(driver.Query(c.command), c.result);
    EXPECT_THAT(clock.Sleeps(), ElementsAreArray(c.sleeps));
    EXPECT_EQ(driver.DeviceValid, c.validAfter);
    EXPECT_EQ(host.processCount, processedBefore + 1);
    EXPECT_EQ(port.Written(), std::string(c.command) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Waits, QueryWaitTest,
    ::testing::Values(
        QueryCase{"UC?", true, "UC1\r\n", 10, {50}, "UC1\r\n", true},
        QueryCase{"I", true, "I:QVM-Q:12:1\r\n", 0, {50}, "I:QVM-Q:12:1\r\n", true},
        QueryCase{"UM13", true, "UM130001\r\n", 150, {200}, "UM130001\r\n", true},
        QueryCase{"MU", true, "MU\r\n", 300, {200, 200}, "MU\r\n", true},
        QueryCase{"UP10", true, "UP10ABCDEF\r\n", 1000, {200, 200, 1000}, "UP10ABCDEF\r\n", true},
        QueryCase{"UC?", true, "UC1\r\n", 120, {50, 50, 1000}, "UC1\r\n", true},
        QueryCase{"UC?", true, "", 0, {50, 50, 1000}, "", false},
        QueryCase{"UC?", false, "", 0, {50, 50}, "", false},
        QueryCase{"UT", true, "UT19", 0, {50, 50, 1000}, "UT19", false}));

TEST_F(ExchangeTest, ReplyInPiecesIsCollectedAcrossTheWaits) {
    OpenIdentified();
    // The waits end at 50, 100 and 1100 ms, so each piece falls into a different one, and the line
    // end comes in the last.
    port.Arrive(30, "UC");
    port.Arrive(80, "1");
    port.Arrive(900, "24\r\n");
    EXPECT_EQ(driver.Query("UC?"), "UC124\r\n");
    EXPECT_TRUE(driver.DeviceValid);
}

struct IdentificationCase {
    const char* reply;
    bool valid;
    int channels;
    // nullptr when the reply is turned down before decoding; the identification fields are then
    // not compared.
    const char* model;
    const char* version;
    const char* serial;
    bool unsupportedMessage;
    bool logged;  // "Inint" record
};

class IdentificationTest : public ExchangeTest, public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(IdentificationTest, DecodesOrRejects) {
    const IdentificationCase& c = GetParam();
    driver.ErrorLogEnabled = true;
    // Starts as true so that a rejected reply can be seen to clear it.
    driver.RemoteMode = true;
    driver.ReadIdentification(c.reply);
    EXPECT_EQ(driver.DeviceValid, c.valid);
    // The event comes once whether the reply is accepted or not.
    EXPECT_EQ(deviceChanged, 1);
    if (c.model) {
        EXPECT_EQ(driver.ChannelCount, c.channels);
        EXPECT_EQ(driver.ModelName, c.model);
        EXPECT_EQ(driver.FirmwareVersion, c.version);
        EXPECT_EQ(driver.SerialNumber, c.serial);
    }
    EXPECT_EQ(driver.RemoteMode, c.valid);
    if (c.unsupportedMessage) {
        EXPECT_THAT(host.messages, ElementsAre("Unsupported device. Please download the appropriate software and "
                                               "instructions for your unit from the Trevanix website."));
    } else {
        EXPECT_TRUE(host.messages.empty());
    }
    EXPECT_EQ(Log().find(std::string("Inint") + c.reply) != std::string::npos, c.logged);
}

// The serial is at most six characters after the last colon, so the short AB12 keeps its line end.
// The version is two characters with a point between them: 12 gives 1.2 and 2x7 gives 2.x. The
// last row is turned down before any field is decoded, so it leaves a log record and shows no
// message.
INSTANTIATE_TEST_SUITE_P(
    Replies, IdentificationTest,
    ::testing::Values(
        IdentificationCase{"I:QVM-D:12:123456\r\n", true, 2, "QVM-D", "1.2", "123456", false, false},
        IdentificationCase{"i:QVM-D:12:123456\r\n", true, 2, "QVM-D", "1.2", "123456", false, false},
        IdentificationCase{"I:QVM-Q:2x7:AB12\r\n", true, 4, "QVM-Q", "2.x", "AB12\r\n", false, false},
        IdentificationCase{"I:QVM-X:12:123456\r\n", false, 0, "QVM-X", "1.2", "123456", true, false},
        IdentificationCase{"UC1242424\r\n", false, 0, "", "1.2", "124242", true, false},
        IdentificationCase{"I:QVM-T:1", true, 3, "QVM-T", "1.", "1", false, false},
        IdentificationCase{"UC124242424\r\n", false, 0, nullptr, "", "", false, true}));

TEST_F(ExchangeTest, RejectedReplyWritesNoIdentificationField) {
    driver.ModelName = "old";
    driver.ReadIdentification("XX1242424242\r\n");
    EXPECT_EQ(driver.ModelName, "old");
    EXPECT_FALSE(driver.DeviceValid);
}

TEST_F(ExchangeTest, EmptyReplyAsksWithIAndSilenceRaisesTheEventOnly) {
    OpenIdentified();
    driver.DeviceValid = false;
    driver.ReadIdentification("");
    EXPECT_EQ(port.Written(), "I\r\n");
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_EQ(deviceChanged, 1);
    EXPECT_TRUE(host.messages.empty());
    // With DeviceValid false the "I" gets the two short waits and not the 1000 ms one.
    EXPECT_THAT(clock.Sleeps(), ElementsAre(50, 50));
}

TEST_F(ExchangeTest, ErrorInsideTheIdentificationStillRaisesTheEventAndGoesNoFurther) {
    // The unsupported model makes the driver show its message, and the exception thrown there must
    // not leave ReadIdentification.
    host.onMessage = [](const std::string&) { throw std::runtime_error("the box failed"); };
    EXPECT_NO_THROW(driver.ReadIdentification("I:QVM-X:12:123456\r\n"));
    EXPECT_EQ(deviceChanged, 1);
}

// The identification asks with "I" while bytes of an earlier exchange (a reply
// given up at its time-out, or one that came late or in pieces) may still be on
// their way. Only a line that answers "I" identifies the instrument.
struct AbandonedReplyCase {
    const char* name;
    const char* waiting;  // bytes already there when the identification starts
    const char* afterI;   // bytes arriving 10 ms after the "I"
    const char* answer;   // the answer to "I", 20 ms after it (empty: none)
    bool asks;            // an "I" goes out
    const char* model;    // the model identified; nullptr: none
};

class AbandonedReplyTest : public ExchangeTest, public ::testing::WithParamInterface<AbandonedReplyCase> {};

TEST_P(AbandonedReplyTest, IsNeverTakenForTheIdentification) {
    const AbandonedReplyCase& c = GetParam();
    OpenIdentified("I:QVM-Q:12:123456\r\n", /*remote=*/true);
    driver.ErrorLogEnabled = true;
    driver.DeviceValid = false;  // the poll cycle gave the reply up
    port.Arrive(c.waiting);
    port.Arrive(clock.ElapsedMs() + 10, c.afterI);
    // The answer is tied to "I": in the rows where no "I" goes out, this scripted reply does not
    // arrive.
    if (*c.answer) port.Expect("I", c.answer, 20);

    driver.ReadIdentification("");
    EXPECT_EQ(port.WrittenLines(), c.asks ? std::vector<std::string>{"I"} : std::vector<std::string>{});
    EXPECT_EQ(driver.DeviceValid, c.model != nullptr);
    // Without an identification the model and channel count from OpenIdentified stay: QVM-Q with 4
    // channels.
    EXPECT_EQ(driver.ModelName, c.model ? c.model : "QVM-Q");
    EXPECT_EQ(driver.ChannelCount, c.model ? 2 : 4);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    // Bytes left over from another exchange say nothing about the mode, so the flag stays, unlike
    // after a rejected reply passed in directly.
    EXPECT_TRUE(driver.RemoteMode) << "the instrument is still under remote control";
    EXPECT_EQ(Log().find("Inint"), std::string::npos);
    EXPECT_EQ(deviceChanged, 1);
}

// Waiting bytes hold the "I" back, and a waiting line that itself answers "I" is accepted without
// asking. In the row with one read, the late line comes at 10 ms and the answer at 20 ms, both
// within the first 50 ms wait, and the answer has to be picked out of the two.
INSTANTIATE_TEST_SUITE_P(
    Replies, AbandonedReplyTest,
    ::testing::Values(
        AbandonedReplyCase{"LateLineWaiting", "UT1900A\r\n", "", "I:QVM-D:21:654321\r\n", false, nullptr},
        AbandonedReplyCase{"PieceOfALateReplyWaiting", "UC1AF", "", "I:QVM-D:21:654321\r\n", false, nullptr},
        AbandonedReplyCase{"LateLineAfterTheI", "", "UT1900A\r\n", "", true, nullptr},
        AbandonedReplyCase{"PieceAfterTheI", "", "0A", "", true, nullptr},
        AbandonedReplyCase{"LateLineAndTheAnswerInOneRead", "", "UT1900A\r\n", "I:QVM-D:21:654321\r\n", true,
                           "QVM-D"},
        AbandonedReplyCase{"AnswerToAnEarlierIWaiting", "I:QVM-D:21:654321\r\n", "", "", false, "QVM-D"}),
    [](const ::testing::TestParamInfo<AbandonedReplyCase>& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, AfterLateBytesTheNextIWaitsForHalfASecondOfQuiet) {
    OpenIdentified("I:QVM-Q:12:123456\r\n", /*remote=*/true);
    driver.DeviceValid = false;
    port.Arrive("UC1A");
    driver.ReadIdentification("");
    clock.Advance(300);
    // New bytes at 300 ms start the half second again. Counted from the first piece it would be
    // over 200 ms later, well before the 499 ms tried next.
    port.Arrive("F0");  // the late reply goes on coming
    driver.ReadIdentification("");
    clock.Advance(499);
    driver.ReadIdentification("");
    EXPECT_EQ(port.Written(), "") << "no I while the line is busy with an earlier reply";

    port.Expect("I", "I:QVM-D:21:654321\r\n");
    // This millisecond completes 500 since the call that read the last late bytes.
    clock.Advance(1);
    driver.ReadIdentification("");
    EXPECT_EQ(port.Written(), "I\r\n");
    EXPECT_TRUE(driver.DeviceValid);
    EXPECT_EQ(driver.ModelName, "QVM-D");
    // One event for each of the four calls, including the three that sent nothing.
    EXPECT_EQ(deviceChanged, 4);
}

// The quiet time runs on the monotonic clock: the wall clock set back or forward
// while it runs (a daylight-saving change, a time service) neither holds the "I"
// back for that long nor sends it early.
class QuietTimeOverAClockStepTest : public ExchangeTest, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(QuietTimeOverAClockStepTest, IsHalfASecondWhateverTheWallClockDoes) {
    OpenIdentified("I:QVM-Q:12:123456\r\n", /*remote=*/true);
    driver.DeviceValid = false;
    port.Arrive("UC1A");
    driver.ReadIdentification("");
    // The step is in milliseconds and falls inside the quiet time, after the late bytes were read
    // and before the next try.
    clock.StepWallClock(GetParam());
    clock.Advance(499);
    driver.ReadIdentification("");
    EXPECT_EQ(port.Written(), "");

    port.Expect("I", "I:QVM-D:21:654321\r\n");
    clock.Advance(1);
    driver.ReadIdentification("");
    EXPECT_EQ(port.Written(), "I\r\n");
    EXPECT_TRUE(driver.DeviceValid);
}

INSTANTIATE_TEST_SUITE_P(WallClock, QuietTimeOverAClockStepTest,
                         ::testing::Values(-3600 * 1000, 3600 * 1000, -2000),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                             // A test name may hold just letters, digits and underscores, so the
                             // sign becomes a word: -2000 gives SetBack2s.
                             return (info.param < 0 ? "SetBack" : "SetForward") + std::to_string(std::llabs(info.param) / 1000) + "s";
                         });

}  // namespace
}  // namespace qv::test
