/*
 * Checks how one reading of the instrument becomes one semicolon-separated record line, and when
 * it gives none. A test opens an identified instrument, installs a responder that answers query by
 * query, calls ReadRecordLine and compares the line or the queries sent. The parameterised suites
 * vary the locale, the SLD count and the way a single query fails; the others cover query order, a
 * lost instrument, stray lines and a stop. Without a StopRequest the call returns the line as
 * text, with one it returns a RecordReading that also tells why there is no line.
 */
#include "recording/record_line.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/commands.h"
#include "platform/errors.h"
#include "support/driver_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// --- the line ---------------------------------------------------------------

// An instrument whose monitor values tell the SLD they belong to:
// I_TEC 0.53, 1.03, 1.53, 2.03 A, T_REAL 100n Ohm, I_REAL 150.0n mA, IPD_REAL 00n.5 uA;
// 25 degC and 11.9 mW.
FakeSerialPort::Reply Instrument(const std::string& line) {
    // The query is UM, the SLD digit and the row digit. UM11 gives 50 * 1 + 3 = 53, sent as
    // UM110035 and recorded as 0.53; UM47 gives 10 * 4 + 5 = 45, recorded as 004.5. Since n enters
    // each value, an answer filed under the wrong SLD changes the line.
    if (line.size() == 4 && line.compare(0, 2, "UM") == 0) {
        const int n = line[2] - '0';
        int raw = 0;
        switch (line[3]) {
        // SLD 4 gives the largest value here, 203, which still fits in one byte. The upper byte
        // has to stay 00 because it carries the sign of this row: the decoding table expects
        // UM110105 to give -5.
        case '1': raw = 50 * n + 3; break;
        case '5': raw = 1000 + n; break;
        case '6': raw = 15000 + n; break;
        case '7': raw = 10 * n + 5; break;
        default: return {};
        }
        return {line + cmd::UpperHex(static_cast<unsigned>(raw), 4) + "\r\n", 20};
    }
    // 0x19 is 25 degC and 0x77 is 119 tenths of a milliwatt. Two power digits are the version 1
    // layout, which fits the identifications used here: their 12 means firmware 1.2.
    if (line == "UT") return {"UT1977\r\n", 20};
    return {};
}

struct LineCase {
    // Becomes the last part of the test name, so it must be unique within the suite and made of
    // letters and digits.
    const char* name;
    const char* identification;  // the type letter before the colon gives the SLD count
    Locale locale;
    TDateTime now;
    const char* line;
};

class RecordLineTest : public DriverFixture, public ::testing::WithParamInterface<LineCase> {};

const Locale kFullStop{'.', "dd.MM.yyyy", "HH:mm:ss"};
const Locale kComma{',', "dd/MM/yyyy", "H:mm:ss"};

TEST_P(RecordLineTest, HoldsTimeFourValuesPerSldPowerAndTemperature) {
    const LineCase& c = GetParam();
    // The identification has to be dealt with before the responder goes in, because Instrument
    // answers only UM and UT queries.
    OpenIdentified(c.identification);
    driver.FormatSettings = c.locale;
    port.SetResponder(Instrument);

    EXPECT_EQ(ReadRecordLine(driver, c.now), c.line);
}

// One second past midnight the pattern H:mm:ss gives 0:00:01, while at midnight itself the time
// drops out together with the space before it. The decimal comma changes the values only; fields
// stay separated by semicolons in both locales.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RecordLineTest,
    ::testing::Values(
        LineCase{"OneSldFullStop", "I:QVM-S:12:123456\r\n", kFullStop, EncodeDateTime(2026, 12, 15, 10, 5, 9, 0),
                 "15.12.2026 10:05:09;0.53;1001;150.01;001.5;11.9;25;"},
        LineCase{"OneSldComma", "I:QVM-S:12:123456\r\n", kComma, EncodeDateTime(2026, 12, 15, 10, 5, 9, 0),
                 "15/12/2026 10:05:09;0,53;1001;150,01;001,5;11,9;25;"},
        LineCase{"FourSldsFullStop", "I:QVM-Q:12:123456\r\n", kFullStop, EncodeDateTime(2026, 3, 1, 23, 59, 59, 0),
                 "01.03.2026 23:59:59;"
                 "0.53;1001;150.01;001.5;1.03;1002;150.02;002.5;1.53;1003;150.03;003.5;2.03;1004;150.04;004.5;"
                 "11.9;25;"},
        LineCase{"FourSldsComma", "I:QVM-Q:12:123456\r\n", kComma, EncodeDateTime(2026, 3, 1, 0, 0, 1, 0),
                 "01/03/2026 0:00:01;"
                 "0,53;1001;150,01;001,5;1,03;1002;150,02;002,5;1,53;1003;150,03;003,5;2,03;1004;150,04;004,5;"
                 "11,9;25;"},
        LineCase{"MidnightLeavesTheTimeOut", "I:QVM-S:12:123456\r\n", kFullStop,
                 EncodeDateTime(2027, 1, 1, 0, 0, 0, 0), "01.01.2027;0.53;1001;150.01;001.5;11.9;25;"}),
    [](const auto& info) { return std::string(info.param.name); });

// The last field is closed by a semicolon too, so the count of semicolons is the count of fields;
// an empty text gives 0.
std::size_t Fields(const std::string& line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')); }

class ReadRecordLineTest : public DriverFixture {};

TEST_F(ReadRecordLineTest, AsksForEveryRecordedValueInOrder) {
    OpenIdentified("I:QVM-Q:12:123456\r\n");
    port.SetResponder(Instrument);

    const std::string line = ReadRecordLine(driver, clock.Now());

    EXPECT_THAT(port.WrittenLines(),
                ElementsAreArray({"UM11", "UM15", "UM16", "UM17", "UM21", "UM25", "UM26", "UM27", "UM31", "UM35",
                                  "UM36", "UM37", "UM41", "UM45", "UM46", "UM47", "UT"}));
    // One time, four values for each of four SLDs, then power and temperature: 1 + 16 + 2 = 19.
    // The single UT reply supplies the last two, so 17 queries are enough.
    EXPECT_EQ(Fields(line), 19u);
}

TEST_F(ReadRecordLineTest, AnInstrumentLostDuringTheStepGivesNoLine) {
    OpenIdentified("I:QVM-Q:12:123456\r\n");
    int answered = 0;
    port.SetResponder([&](const std::string& line) {
        // UM11 to UM21 are the five answered queries; the sixth is UM25. The port hangs up before
        // the reply to it is returned, so UM25 is still among the lines written but has no answer.
        if (++answered == 6) port.HangUp();  // unplugged in the middle of the second SLD
        return Instrument(line);
    });
    const StopRequest never;
    const RecordReading reading = ReadRecordLine(driver, clock.Now(), never);
    EXPECT_EQ(reading.line, std::nullopt);
    EXPECT_EQ(reading.reply.outcome, ReplyOutcome::Lost);
    EXPECT_FALSE(reading.Unanswered()) << "a lost instrument is waited for, not paused for";
    EXPECT_TRUE(driver.LinkLost);
    EXPECT_EQ(port.WrittenLines().size(), 6u) << "nothing more is asked of a lost line";
}

TEST_F(ReadRecordLineTest, TwoSldsGiveElevenFields) {
    OpenIdentified("I:QVM-D:12:123456\r\n");
    port.SetResponder(Instrument);
    // Two SLDs make 1 + 2 * 4 + 2 = 11 fields from 2 * 4 + 1 = 9 queries.
    EXPECT_EQ(Fields(ReadRecordLine(driver, clock.Now())), 11u);
    EXPECT_EQ(port.WrittenLines().size(), 9u);
}

// A line holds only values answered in this very reading, each to the query that
// asked for it. The model still holds the values of the reading before, which a
// line built anyway would repeat under a new time.
struct UnansweredCase {
    const char* name;
    const char* query;  // the one query not answered as asked
    FakeSerialPort::Reply reply;
    ReplyOutcome outcome;
    const char* reason;
};

void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.name; }

class UnansweredQueryTest : public DriverFixture, public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(UnansweredQueryTest, GivesNoLineAsksNothingMoreAndSaysWhy) {
    const UnansweredCase& c = GetParam();
    OpenIdentified("I:QVM-D:12:123456\r\n");
    port.SetResponder(Instrument);
    const StopRequest never;
    ASSERT_TRUE(ReadRecordLine(driver, clock.Now(), never).line) << "a reading before, all answered";
    // Without this the UT case would still find the UT of the first reading at the end of the
    // list, even if the second reading sent nothing.
    port.ClearWritten();
    // The other queries go on being answered, so a reading that carried on after the failure would
    // send more and move the last written line past c.query.
    port.SetResponder([&](const std::string& line) { return line == c.query ? c.reply : Instrument(line); });

    const RecordReading reading = ReadRecordLine(driver, clock.Now(), never);

    EXPECT_EQ(reading.line, std::nullopt);
    EXPECT_TRUE(reading.Unanswered());
    EXPECT_EQ(reading.command, c.query);
    EXPECT_EQ(reading.reply.outcome, c.outcome);
    EXPECT_EQ(reading.Reason(), c.reason);
    EXPECT_EQ(port.WrittenLines().back(), c.query) << "the reading ends at the query not answered";
    EXPECT_FALSE(driver.LinkLost);
}

// A reply starting with ! or ? is Refused, one with the right prefix but a bad value is
// Unreadable, and one that does not begin with the query or lacks its line end is Missing.
// UM250019 holds a good value, but for SLD 2, so UM15 stays without a reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, UnansweredQueryTest,
    ::testing::Values(
        UnansweredCase{"LocalControl", "UM15", {"!\r\n", 20}, ReplyOutcome::Refused,
                       "the instrument refused UM15 (it is not under remote control)"},
        UnansweredCase{"RefusedCommand", "UT", {"?UT\r\n", 20}, ReplyOutcome::Refused, "the instrument refused UT"},
        UnansweredCase{"ValueNotANumber", "UM26", {"UM26ZZZZ\r\n", 20}, ReplyOutcome::Unreadable,
                       "the reply \"UM26ZZZZ\" to UM26 cannot be read: its value is not a number"},
        UnansweredCase{"TemperatureNotANumber", "UT", {"UTZZ77\r\n", 20}, ReplyOutcome::Unreadable,
                       "the reply \"UTZZ77\" to UT cannot be read: '$ZZ' is not a valid integer value"},
        // A line that answers another query, or none, is no reply to this one.
        UnansweredCase{"OtherSld", "UM15", {"UM250019\r\n", 20}, ReplyOutcome::Missing, "no reply to UM15"},
        UnansweredCase{"OtherCommand", "UT", {"UC1252A\r\n", 20}, ReplyOutcome::Missing, "no reply to UT"},
        UnansweredCase{"JunkBeforeTheReply", "UT", {"\x01zUT1977\r\n", 20}, ReplyOutcome::Missing, "no reply to UT"},
        UnansweredCase{"NoReply", "UM17", {"", 0}, ReplyOutcome::Missing, "no reply to UM17"},
        UnansweredCase{"CutShort", "UM21", {"UM21", 20}, ReplyOutcome::Missing, "no reply to UM21"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that answer nothing asked (one left from another exchange, one the
// instrument sends of itself) around the answers cost no line and no value.
TEST_F(ReadRecordLineTest, LinesThatAnswerNothingAskedAroundTheAnswersLeaveTheLineWhole) {
    OpenIdentified("I:QVM-S:12:123456\r\n");
    port.SetResponder([](const std::string& line) {
        FakeSerialPort::Reply reply = Instrument(line);
        // For UM11 the stray line has the very prefix asked for: 0123 comes first and 0035 second.
        // The expected 0.53 is the 0035, so the earlier line must not be taken as the answer.
        reply.bytes = "UM110123\r\n" + reply.bytes + "US6F\r\n";
        return reply;
    });
    const StopRequest never;
    EXPECT_EQ(ReadRecordLine(driver, EncodeDateTime(2026, 12, 15, 10, 5, 9, 0), never).line,
              "15.12.2026 10:05:09;0.53;1001;150.01;001.5;11.9;25;");
}

TEST_F(ReadRecordLineTest, LinesGoOnWhenTheInstrumentAnswersAgain) {
    OpenIdentified("I:QVM-S:12:123456\r\n");
    port.SetResponder([](const std::string&) -> FakeSerialPort::Reply { return {"!\r\n", 20}; });
    const StopRequest never;
    ASSERT_EQ(ReadRecordLine(driver, clock.Now(), never).reply.outcome, ReplyOutcome::Refused);
    EXPECT_FALSE(driver.RemoteMode) << "the refusal tells the model";

    // The test does not put RemoteMode back, so the next reading must send its queries although
    // the model was left under local control.
    port.SetResponder(Instrument);
    EXPECT_EQ(ReadRecordLine(driver, EncodeDateTime(2026, 12, 15, 10, 5, 9, 0), never).line,
              "15.12.2026 10:05:09;0.53;1001;150.01;001.5;11.9;25;");
}

// A stop ends the reading after the exchange in flight and leaves no line: one
// requested before the first exchange sends nothing at all.
TEST_F(ReadRecordLineTest, StopRequestEndsTheReadingWithoutALine) {
    OpenIdentified("I:QVM-D:12:123456\r\n");
    StopRequest stop;
    bool requested = false;
    port.SetResponder([&](const std::string& line) {
        // The flag keeps the last reading of the test, which also asks UM16, from requesting the
        // stop again after it was cleared.
        if (line == "UM16" && !requested) {
            requested = true;
            stop.Request();
        }
        return Instrument(line);
    });
    const RecordReading stopped = ReadRecordLine(driver, clock.Now(), stop);
    EXPECT_EQ(stopped.line, std::nullopt);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.Unanswered());
    EXPECT_THAT(port.WrittenLines(), ElementsAreArray({"UM11", "UM15", "UM16"}));

    port.ClearWritten();
    // The request stays set until Clear, so a second reading with the same object ends before its
    // first query.
    EXPECT_EQ(ReadRecordLine(driver, clock.Now(), stop).line, std::nullopt);
    EXPECT_TRUE(port.WrittenLines().empty());

    stop.Clear();
    // A reading without a line counts as 0 fields here and fails the comparison, instead of
    // reading an empty optional.
    EXPECT_EQ(Fields(ReadRecordLine(driver, clock.Now(), stop).line.value_or("")), 11u);
}

}  // namespace
}  // namespace qv::test
