// Reading record files back into the plot: their times in the formats of the
// locale they were written under, their numbers with either decimal separator.
#include "plot/record_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "recording/record_line.h"
#include "driver/commands.h"
#include "platform/errors.h"
#include "plot/record_time.h"
#include "support/driver_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reads record lines back into a PlotData and checks the points, the gaps and the summary of lines
// read and skipped. A line holds a time, four values for each SLD (items 1, 5, 6 and 7), then
// output power and temperature, each field closed by a semicolon. Handwritten lines cover locales,
// malformed input, a clock set back and pauses; a round trip reads what ReadRecordLine wrote from
// a fake instrument. The last tests call the date and time pattern functions directly. In each
// Locale the decimal separator comes first, then the date and the time pattern.
const Locale kFullStop{'.', "dd.MM.yyyy", "HH:mm:ss"};
const Locale kComma{',', "dd/MM/yyyy", "H:mm:ss"};
// AP marks a 12-hour clock, so the hour alone does not settle the time: 10:05:09 PM is 22:05:09.
const Locale kUnitedStates{'.', "M/d/yyyy", "h:mm:ss AP"};

// Returns the value of a series that holds exactly one point. A missing series, or one with more
// points, gives -999, a number none of the test lines contains, so the comparison fails instead of
// reading through a null pointer.
double Only(const PlotData& data, const SeriesKey& key) {
    const TimeSeries* s = data.Series(key);
    if (!s) return -999;
    const auto points = s->Points(s->FirstTime(), s->LastTime());
    return points.size() == 1 ? points[0].value : -999;
}

// The locale belongs to the reader and may differ from the one the line was written under; time is
// the result expected.
struct LineCase {
    const char* name;
    Locale locale;  // of the machine reading the file
    const char* line;
    TDateTime time;
};

class RecordLineReadingTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordLineReadingTest, TimeAndEveryValueOfTheLine) {
    const LineCase& c = GetParam();
    std::istringstream file(c.line);
    PlotData data;

    const RecordFileSummary summary = ReadRecordLines(file, c.locale, data);

    EXPECT_EQ(summary.linesRead, 1u);
    EXPECT_EQ(summary.linesSkipped, 0u);
    EXPECT_EQ(summary.channels, 1);
    // Has to stop the test when there is no span, because the next line dereferences it.
    ASSERT_TRUE(data.Span());
    EXPECT_EQ(data.Span()->first, ToPlotMillis(c.time));
    // Compared exactly: -0.40 or -0,40 must give the same double as the literal -0.4. The leading
    // zeros of 001.5 must not matter either.
    EXPECT_EQ(Only(data, MonitorKey(1, 1)), -0.4);
    EXPECT_EQ(Only(data, MonitorKey(1, 5)), 11000);
    EXPECT_EQ(Only(data, MonitorKey(1, 6)), 150.01);
    EXPECT_EQ(Only(data, MonitorKey(1, 7)), 1.5);
    EXPECT_EQ(Only(data, kOutputPowerKey), 11.9);
    EXPECT_EQ(Only(data, kTemperatureKey), 25);
}

// Twelve hours apart, so that a PM that is ignored shows up as a wrong time.
const TDateTime kMorning = EncodeDateTime(2026, 12, 15, 10, 5, 9, 0);
const TDateTime kEvening = EncodeDateTime(2026, 12, 15, 22, 5, 9, 0);

// Either decimal separator is accepted whatever the reader's locale says. A dotted date is also
// read on a machine whose own dates have slashes, so the locale's pattern is not the only one
// allowed. A date without a time means midnight, and the last line of a file may lack its line
// ending.
INSTANTIATE_TEST_SUITE_P(
    Locales, RecordLineReadingTest,
    ::testing::Values(
        LineCase{"FullStop", kFullStop, "15.12.2026 10:05:09;-0.40;11000;150.01;001.5;11.9;25;\r\n", kMorning},
        LineCase{"CommaFileOnAFullStopMachine", kFullStop, "15.12.2026 10:05:09;-0,40;11000;150,01;001,5;11,9;25;\r\n",
                 kMorning},
        LineCase{"FullStopFileOnACommaMachine", kComma, "15/12/2026 10:05:09;-0.40;11000;150.01;001.5;11.9;25;\r\n",
                 kMorning},
        LineCase{"CommaFileOnACommaMachine", kComma, "15/12/2026 22:05:09;-0,40;11000;150,01;001,5;11,9;25;\r\n",
                 kEvening},
        LineCase{"DateOfAnotherMachine", kComma, "15.12.2026 10:05:09;-0,40;11000;150,01;001,5;11,9;25;\r\n", kMorning},
        LineCase{"TwelveHourClock", kUnitedStates, "12/15/2026 10:05:09 PM;-0.40;11000;150.01;001.5;11.9;25;\r\n",
                 kEvening},
        LineCase{"WrittenAtMidnight", kFullStop, "15.12.2026;-0.40;11000;150.01;001.5;11.9;25;\r\n",
                 EncodeDateTime(2026, 12, 15, 0, 0, 0, 0)},
        LineCase{"WithoutCarriageReturn", kFullStop, "15.12.2026 10:05:09;-0.40;11000;150.01;001.5;11.9;25;", kMorning}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordFileTest, LinesThatAreNoRecordLinesAreCountedAndPassedOver) {
    std::istringstream file(
        "15.12.2026 10:00:00;0.53;1001;150.01;001.5;11.9;25;\r\n"
        "\r\n"                                                           // empty: passed over, not counted
        "15.12.2026 10:00:01;0.53;1001;150.01;11.9;25;\r\n"              // a field missing
        "15.12.2026 10:00:02;0.53;1001;150.01;001.5;11.9;25;0.1;\r\n"    // one too many
        "15.12.2026 10:00:03;0.53;1001;high;001.5;11.9;25;\r\n"          // no number
        "15.12.2026 10:00:04;0.53;1001;1.0.1;001.5;11.9;25;\r\n"         // no number either
        "yesterday;0.53;1001;150.01;001.5;11.9;25;\r\n"                  // no time
        "31.02.2026 10:00:05;0.53;1001;150.01;001.5;11.9;25;\r\n"        // no such day
        "15.12.2026 10:00:06;;1001;150.01;001.5;11.9;25;\r\n"            // an empty value
        "15.12.2026 10:00:07;0.53;1002;150.01;001.5;12.0;26;\r\n");
    PlotData data;

    const RecordFileSummary summary = ReadRecordLines(file, kFullStop, data);

    // Of the ten lines two are good, seven are skipped and the empty one counts as neither. With
    // one SLD a line has 1 + 4 + 2 = 7 fields and with two it has 11, so 6 or 8 fields fit no
    // number of SLDs.
    EXPECT_EQ(summary.linesRead, 2u);
    EXPECT_EQ(summary.linesSkipped, 7u);
    const TimeSeries* power = data.Series(kOutputPowerKey);
    ASSERT_NE(power, nullptr);
    // No gap is expected between the two points: their 7 s are the first step in the file, with no
    // earlier step to measure them against.
    EXPECT_THAT(power->Points(power->FirstTime(), power->LastTime()),
                ElementsAre(PlotPoint{ToPlotMillis(EncodeDateTime(2026, 12, 15, 10, 0, 0, 0)), 11.9},
                            PlotPoint{ToPlotMillis(EncodeDateTime(2026, 12, 15, 10, 0, 7, 0)), 12.0}));
}

// A file recorded over the clocks going back keeps its order: the repeated hour
// follows the first, one recording step after it, and the step is noted.
TEST(RecordFileTest, LinesAfterTheClockWasSetBackFollowInTheFilesOrder) {
    // The third line is 3595 s earlier than the second by its own time. Taking the usual 5 s as
    // really passed leaves a clock step of -3600 s.
    std::istringstream file(
        "25.10.2026 02:59:50;0.53;1001;150.01;001.5;1.0;25;\r\n"
        "25.10.2026 02:59:55;0.53;1001;150.01;001.5;2.0;25;\r\n"
        "25.10.2026 02:00:00;0.53;1001;150.01;001.5;3.0;25;\r\n"
        "25.10.2026 02:00:05;0.53;1001;150.01;001.5;4.0;25;\r\n");
    PlotData data;

    ASSERT_EQ(ReadRecordLines(file, kFullStop, data).linesRead, 4u);

    const PlotMillis first = ToPlotMillis(EncodeDateTime(2026, 10, 25, 2, 59, 50, 0));
    const TimeSeries* power = data.Series(kOutputPowerKey);
    ASSERT_NE(power, nullptr);
    // The points lie on a time axis that never runs back, 5 s apart, although the written times
    // jump.
    EXPECT_THAT(power->Points(power->FirstTime(), power->LastTime()),
                ElementsAre(PlotPoint{first, 1.0}, PlotPoint{first + 5000, 2.0}, PlotPoint{first + 10000, 3.0},
                            PlotPoint{first + 15000, 4.0}));
    ASSERT_EQ(data.Timeline().Steps().size(), 1u);
    EXPECT_EQ(data.Timeline().Steps()[0].byMs, -3600 * 1000);
    // Turns a place on the axis back into the written time: 02:59:50 plus 15 s is 03:00:05, and
    // the step of one hour back makes it 02:00:05.
    EXPECT_EQ(data.Timeline().WallAt(first + 15000), ToPlotMillis(EncodeDateTime(2026, 10, 25, 2, 0, 5, 0)));
}

// Lines far further apart than the steps before them were not recorded in one
// go (recording stopped, the instrument away): no line is drawn across the time.
TEST(RecordFileTest, ATimeWithoutLinesIsAGap) {
    // The steps are 1, 1, 61 and 2 s. Only the 61 s may become a gap; the 2 s after it must not,
    // although it is twice the usual step.
    std::istringstream file(
        "15.12.2026 10:00:00;0.53;1001;150.01;001.5;12.3;25;\r\n"
        "15.12.2026 10:00:01;0.53;1001;150.01;001.5;12.3;25;\r\n"
        "15.12.2026 10:00:02;0.53;1001;150.01;001.5;12.3;25;\r\n"
        "15.12.2026 10:01:03;0.53;1001;150.01;001.5;25.0;25;\r\n"
        "15.12.2026 10:01:05;0.53;1001;150.01;001.5;25.0;25;\r\n");
    PlotData data;

    ReadRecordLines(file, kFullStop, data);

    // The gap has to break the monitor series as well as the power, since a line carries the
    // values of both.
    for (const SeriesKey& key : {kOutputPowerKey, MonitorKey(1, 5)}) {
        const TimeSeries* series = data.Series(key);
        ASSERT_NE(series, nullptr);
        const auto points = series->Points(series->FirstTime(), series->LastTime());
        // Five values and one gap. Asserted, because points[3] is read below.
        ASSERT_EQ(points.size(), 6u);
        EXPECT_EQ(std::count_if(points.begin(), points.end(), IsGap), 1);
        EXPECT_TRUE(IsGap(points[3])) << "between 10:00:02 and 10:01:03";
    }
}

// What the recording writes, the plot reads back: four SLDs, both separators.
class RecordRoundTripTest : public DriverFixture, public ::testing::WithParamInterface<Locale> {};

TEST_P(RecordRoundTripTest, LinesTheRecordingWritesReadBackAsTheInstrumentsValues) {
    const Locale& locale = GetParam();
    // QVM-Q stands for four SLDs, so a line has 1 + 16 + 2 = 19 fields.
    OpenIdentified("I:QVM-Q:12:123456\r\n");
    // Set before the lines are written, so that they carry the separator and formats that
    // ReadRecordLines is given below.
    driver.FormatSettings = locale;
    port.SetResponder([](const std::string& line) -> FakeSerialPort::Reply {
        if (line == "UT") return {"UT1977\r\n", 20};
        const int n = line[2] - '0';
        // Indexed by the item digit of the query. For SLD 4 this gives 203, 14000, 15004 and 45,
        // so each SLD has its own values and a mix-up of columns shows.
        const int raw[] = {0, 50 * n + 3, 0, 0, 0, 10000 + 1000 * n, 15000 + n, 10 * n + 5};
        return {line + cmd::UpperHex(static_cast<unsigned>(raw[line[3] - '0']), 4) + "\r\n", 20};
    });
    // Whole seconds, because the time patterns have no milliseconds and a fraction would not come
    // back.
    const TDateTime t0 = EncodeDateTime(2026, 12, 15, 10, 5, 9, 0);
    const TDateTime t1 = EncodeDateTime(2026, 12, 15, 10, 5, 13, 0);
    std::stringstream file;
    file << ReadRecordLine(driver, t0) << "\r\n" << ReadRecordLine(driver, t1) << "\r\n";
    PlotData data;

    const RecordFileSummary summary = ReadRecordLines(file, locale, data);

    EXPECT_EQ(summary.linesRead, 2u);
    EXPECT_EQ(summary.channels, 4);
    // Power and temperature, and four items for each of four SLDs: 18 series.
    EXPECT_EQ(data.Keys().size(), 2u + 4u * 4u);
    const TimeSeries* sld4Current = data.Series(MonitorKey(4, 6));
    ASSERT_NE(sld4Current, nullptr);
    EXPECT_THAT(sld4Current->Points(sld4Current->FirstTime(), sld4Current->LastTime()),
                ElementsAre(PlotPoint{ToPlotMillis(t0), 150.04}, PlotPoint{ToPlotMillis(t1), 150.04}));
    // SLD 3 sends 50 * 3 + 3 = 153 for item 1, which is 1.53. In the same way SLD 2 sends 25 for
    // item 7, which is 2.5.
    EXPECT_DOUBLE_EQ(data.Series(MonitorKey(3, 1))->Range(0, ToPlotMillis(t1))->max, 1.53);
    EXPECT_DOUBLE_EQ(data.Series(MonitorKey(2, 7))->Range(0, ToPlotMillis(t1))->max, 2.5);
    EXPECT_DOUBLE_EQ(data.Series(kOutputPowerKey)->Range(0, ToPlotMillis(t1))->max, 11.9);
}

// The test name is made from the separator alone. Adding kUnitedStates would give a second
// FullStop, and names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Separators, RecordRoundTripTest, ::testing::Values(kFullStop, kComma),
                         [](const auto& info) { return info.param.decimalSeparator == '.' ? "FullStop" : "Comma"; });

TEST(RecordFileTest, FileThatCannotBeOpenedRaisesWithTheSystemText) {
    PlotData data;
    try {
        ReadRecordFile("/nonexistent-folder/Quorvantidel.dat", kFullStop, data);
        // Fails the test when the reader returns quietly, as if the file had been empty.
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent-folder/Quorvantidel.dat"));
        EXPECT_THAT(e.what(), HasSubstr(std::strerror(ENOENT)));
    }
}

// --- times ----------------------------------------------------------------------

TEST(RecordTimeTest, EveryPatternReadsBackWhatItWrote) {
    // Chosen for the edges: the midnight and noon hours, both written as 12 on a 12-hour clock,
    // single digits that need padding, and a leap day.
    const TDateTime times[] = {EncodeDateTime(2026, 1, 5, 0, 7, 3, 0), EncodeDateTime(2026, 12, 31, 12, 59, 59, 0),
                               EncodeDateTime(2024, 2, 29, 23, 0, 0, 0)};
    // Covers quoted literal text, day and month names, a two-digit year and fields without
    // padding.
    const char* patterns[] = {"dd.MM.yyyy HH:mm:ss", "M/d/yyyy h:mm:ss AP", "yyyy-MM-dd'T'HH:mm:ss",
                              "ddd d MMMM yy hh:mm:ss ap", "d MMM yyyy H:m:s"};
    for (const char* pattern : patterns) {
        for (TDateTime t : times) {
            const std::string text = FormatDateTimePattern(pattern, t);
            const auto read = ParseDateTimePattern(pattern, text);
            // Asserted before the result is dereferenced; the pattern and text are printed because
            // the loops run through fifteen pairs.
            ASSERT_TRUE(read) << pattern << ": " << text;
            EXPECT_EQ(DateTimeToMilliseconds(*read), DateTimeToMilliseconds(t)) << pattern << ": " << text;
        }
    }
}

TEST(RecordTimeTest, TextThatDoesNotFitThePatternOrNamesNoDateIsNotATime) {
    EXPECT_TRUE(ParseDateTimePattern("dd.MM.yyyy HH:mm:ss", "5.3.2026 7:08:09")) << "fewer digits than padded";
    // The whole text must fit, so missing seconds and a trailing blank are refused. Month 13, hour
    // 24 and 29 February 2026, which is no leap year, have the right form but name no valid time.
    for (const char* text : {"15.12.2026 10:05", "15.12.2026 10:05:09 ", "15.13.2026 10:05:09", "29.02.2026 10:05:09",
                             "15.12.2026 24:00:00", "15-12-2026 10:05:09", ""})
        EXPECT_FALSE(ParseDateTimePattern("dd.MM.yyyy HH:mm:ss", text)) << text;
    // With AP in the pattern the hour runs from 1 to 12, so 13 is refused even beside PM.
    EXPECT_FALSE(ParseDateTimePattern("h:mm:ss AP", "13:00:00 PM"));
}

}  // namespace
}  // namespace qv::test
