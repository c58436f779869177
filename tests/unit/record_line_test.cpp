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
    if (line.size() == 4 && line.compare(0, 2, "UM") == 0) {
        const int n = line[2] - '0';
        int raw = 0;
        switch (line[3]) {
        case '1': raw = 50 * n + 3; break;
        case '5': raw = 1000 + n; break;
        case '6': raw = 15000 + n; break;
        case '7': raw = 10 * n + 5; break;
        default: return {};
        }
        return {line + cmd::UpperHex(static_cast<unsigned>(raw), 4) + "\r\n", 20};
    }
    if (line == "UT") return {"UT1977\r\n", 20};
    return {};
}

struct LineCase {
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
    OpenIdentified(c.identification);
    driver.FormatSettings = c.locale;
    port.SetResponder(Instrument);

    EXPECT_EQ(ReadRecordLine(driver, c.now), c.line);
}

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

std::size_t Fields(const std::string& line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')); }

class ReadRecordLineTest : public DriverFixture {};

TEST_F(ReadRecordLineTest, AsksForEveryRecordedValueInOrder) {
    OpenIdentified("I:QVM-Q:12:123456\r\n");
    port.SetResponder(Instrument);

    const std::string line = ReadRecordLine(driver, clock.Now());

    EXPECT_THAT(port.WrittenLines(),
                ElementsAreArray({"UM11", "UM15", "UM16", "UM17", "UM21", "UM25", "UM26", "UM27", "UM31", "UM35",
                                  "UM36", "UM37", "UM41", "UM45", "UM46", "UM47", "UT"}));
    EXPECT_EQ(Fields(line), 19u);
}

TEST_F(ReadRecordLineTest, AnInstrumentLostDuringTheStepGivesNoLine) {
    OpenIdentified("I:QVM-Q:12:123456\r\n");
    int answered = 0;
    port.SetResponder([&](const std::string& line) {
        if (++answered == 6) port.HangUp();  // unplugged in the middle of the second SLD
        return Instrument(line);
    });
    const StopRequest never;
    EXPECT_EQ(ReadRecordLine(driver, clock.Now(), never), std::nullopt);
    EXPECT_TRUE(driver.LinkLost);
    EXPECT_EQ(port.WrittenLines().size(), 6u) << "nothing more is asked of a lost line";
}

TEST_F(ReadRecordLineTest, TwoSldsGiveElevenFields) {
    OpenIdentified("I:QVM-D:12:123456\r\n");
    port.SetResponder(Instrument);
    EXPECT_EQ(Fields(ReadRecordLine(driver, clock.Now())), 11u);
    EXPECT_EQ(port.WrittenLines().size(), 9u);
}

TEST_F(ReadRecordLineTest, SilentInstrumentLeavesTheValuesTheModelHolds) {
    OpenIdentified("I:QVM-S:12:123456\r\n");
    driver.Channel(1).MonitorTable[5].Value = 2500;
    driver.Temperature = -3;
    driver.OutputPower = 12.3f;

    const std::string line = ReadRecordLine(driver, EncodeDateTime(2026, 12, 15, 10, 0, 0, 0));

    EXPECT_EQ(line, "15.12.2026 10:00:00;0.00;2500;0.00;000.0;12.3;-3;");
    EXPECT_FALSE(driver.DeviceValid);
}

TEST_F(ReadRecordLineTest, ReplyThatCannotBeConvertedEndsTheLine) {
    OpenIdentified("I:QVM-S:12:123456\r\n");
    port.SetResponder([](const std::string& line) -> FakeSerialPort::Reply {
        if (line == "UT") return {"UTZZ77\r\n", 0};
        return Instrument(line);
    });
    EXPECT_THROW(ReadRecordLine(driver, clock.Now()), EConvertError);
}

// A stop ends the reading after the exchange in flight and leaves no line: one
// requested before the first exchange sends nothing at all.
TEST_F(ReadRecordLineTest, StopRequestEndsTheReadingWithoutALine) {
    OpenIdentified("I:QVM-D:12:123456\r\n");
    StopRequest stop;
    bool requested = false;
    port.SetResponder([&](const std::string& line) {
        if (line == "UM16" && !requested) {
            requested = true;
            stop.Request();
        }
        return Instrument(line);
    });
    EXPECT_EQ(ReadRecordLine(driver, clock.Now(), stop), std::nullopt);
    EXPECT_THAT(port.WrittenLines(), ElementsAreArray({"UM11", "UM15", "UM16"}));

    port.ClearWritten();
    EXPECT_EQ(ReadRecordLine(driver, clock.Now(), stop), std::nullopt);
    EXPECT_TRUE(port.WrittenLines().empty());

    stop.Clear();
    EXPECT_EQ(Fields(ReadRecordLine(driver, clock.Now(), stop).value_or("")), 11u);
}

}  // namespace
}  // namespace qv::test
