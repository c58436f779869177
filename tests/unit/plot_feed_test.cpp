// The plot's series fed from the instrument's traffic, and their CSV export.
#include "plot/plot_feed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "recording/record_line.h"
#include "driver/commands.h"
#include "platform/errors.h"
#include "plot/csv_export.h"
#include "support/driver_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Feeds instrument replies, recording steps and pauses into a PlotData and checks the points, gaps
// and CSV text that come out. In the driver tests a reply or a recording step first updates the
// driver, and PlotReply or PlotRecordStep then adds points stamped with the time passed in, so the
// two calls must keep that order. The CSV tests use no driver: they fill a PlotData by hand and
// write chosen series over a time range. Times are passed in explicitly, so the expected points do
// not depend on when the tests run.
const TDateTime kTime = EncodeDateTime(2026, 12, 15, 10, 5, 9, 250);

// A reading of a clock that was never set: both clocks agree.
ClockReading At(TDateTime t) { return {t, DateTimeToMilliseconds(t)}; }

class PlotFeedTest : public DriverFixture {
protected:
    // Returns the whole series, gaps included. Series() gives null for a key that never received a
    // point, which becomes an empty list here.
    std::vector<PlotPoint> PointsOf(const SeriesKey& key) const {
        const TimeSeries* s = data.Series(key);
        return s ? s->Points(s->FirstTime(), s->LastTime()) : std::vector<PlotPoint>{};
    }
    PlotData data;
};

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
// The flag says whether the reply should leave points in the plot.
struct ReplyCase {
    const char* name;
    const char* reply;
    bool plotted;
};

// The parameter comes in through WithParamInterface because DriverFixture already brings the test
// base class; TestWithParam would bring it a second time.
class PlotReplyTest : public PlotFeedTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PlotReplyTest, OnlyATemperatureReplyAddsOutputPowerAndTemperature) {
    const ReplyCase& c = GetParam();
    OpenIdentified("I:QVM-D:12:123456\r\n");
    driver.OutputPower = 3.5f;  // what an earlier reply left
    driver.Temperature = 20;
    // Must run before PlotReply: the points are compared with the driver's fields as this call
    // leaves them. For UT1977 the byte 0x19 is 25 and 0x77 is 119, which gives a temperature of 25
    // and a power of 11.9; 3.5 or 20 in the plot would be stale values.
    driver.HandleReply(c.reply);

    PlotReply(data, c.reply, driver, At(kTime));

    if (c.plotted) {
        // Compared with the driver's own float, since 11.9f widened to double is not equal to the
        // literal 11.9. The check against 11.9f below then pins the number itself.
        EXPECT_THAT(PointsOf(kOutputPowerKey), ElementsAre(PlotPoint{ToPlotMillis(kTime), driver.OutputPower}));
        EXPECT_THAT(PointsOf(kTemperatureKey), ElementsAre(PlotPoint{ToPlotMillis(kTime), 25}));
        EXPECT_FLOAT_EQ(driver.OutputPower, 11.9f);
    } else {
        // Not even an empty series may appear, so a stale 3.5 or 20 from the driver is caught as
        // well.
        EXPECT_THAT(data.Keys(), IsEmpty());
    }
}

// Only the UT and NT replies count here. UM150019 does carry a monitor value, but PlotReply must
// leave it out; the monitor series get theirs from PlotRecordStep.
INSTANTIATE_TEST_SUITE_P(
    Replies, PlotReplyTest,
    ::testing::Values(ReplyCase{"Temperature", "UT1977\r\n", true}, ReplyCase{"TemperatureUnderN", "NT1977\r\n", true},
                      ReplyCase{"ChannelStates", "UC12525\r\n", false}, ReplyCase{"Monitor", "UM150019\r\n", false},
                      ReplyCase{"Status", "US2F\r\n", false}, ReplyCase{"Refused", "!\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotFeedTest, SimulatedInstrumentPlotsNothing) {
    driver.Open("Velmoret2");
    // Without this the empty plot below could come from a failed opening. The same reply text does
    // add points for an identified instrument.
    ASSERT_TRUE(driver.Simulated);
    PlotReply(data, "UT1977\r\n", driver, At(kTime));
    EXPECT_THAT(data.Keys(), IsEmpty());
}

// A recording step of two SLDs: eight monitor series and the power and temperature,
// every point at the record's time and with the value the display shows.
TEST_F(PlotFeedTest, RecordStepAddsEveryRecordedValueAtTheRecordTime) {
    // QVM-D stands for an instrument with two SLDs, hence the eight monitor series expected below.
    OpenIdentified("I:QVM-D:12:123456\r\n");
    // Answers a query with its own text and four hex digits. For UM25, n is 2 and the item is 5,
    // so raw[5] is 12000 and the reply is UM252EE0. Apart from UT, a query must have digits in its
    // third and fourth places, the fourth from 0 to 7, or the lookup leaves the array.
    port.SetResponder([](const std::string& line) -> FakeSerialPort::Reply {
        if (line == "UT") return {"UT1977\r\n", 20};
        const int n = line[2] - '0';
        // I_TEC 0.53 A / 1.03 A, T_REAL 11000 / 12000 Ohm, I_REAL 150.01 / 150.02 mA, IPD_REAL 1.5 / 2.5 uA
        const int raw[] = {0, 50 * n + 3, 0, 0, 0, 10000 + 1000 * n, 15000 + n, 10 * n + 5};
        return {line + cmd::UpperHex(static_cast<unsigned>(raw[line[3] - '0']), 4) + "\r\n", 20};
    });
    // The returned line is not needed; the call matters because it leaves the values in the
    // driver, where PlotRecordStep finds them.
    ReadRecordLine(driver, kTime);
    clock.Advance(5000);  // the plot takes the record's time, not the time after the step

    PlotRecordStep(data, driver, At(kTime));

    const PlotMillis t = ToPlotMillis(kTime);
    // ElementsAre also fixes the order of the keys: power and temperature first, then by SLD and
    // by item. Items 1, 5, 6 and 7 are the recorded ones.
    EXPECT_THAT(data.Keys(), ElementsAre(kOutputPowerKey, kTemperatureKey, MonitorKey(1, 1), MonitorKey(1, 5),
                                         MonitorKey(1, 6), MonitorKey(1, 7), MonitorKey(2, 1), MonitorKey(2, 5),
                                         MonitorKey(2, 6), MonitorKey(2, 7)));
    // Written as raw value times step, because such a product can differ from the decimal literal
    // in its last bit.
    EXPECT_THAT(PointsOf(MonitorKey(1, 1)), ElementsAre(PlotPoint{t, 53 * 0.01}));
    EXPECT_THAT(PointsOf(MonitorKey(2, 5)), ElementsAre(PlotPoint{t, 12000}));
    EXPECT_THAT(PointsOf(MonitorKey(2, 6)), ElementsAre(PlotPoint{t, 15002 * 0.01}));
    EXPECT_THAT(PointsOf(MonitorKey(1, 7)), ElementsAre(PlotPoint{t, 15 * 0.1}));
    EXPECT_THAT(PointsOf(kTemperatureKey), ElementsAre(PlotPoint{t, 25}));
    EXPECT_EQ(SeriesName(MonitorKey(2, 6)), "SLD 2 I_REAL");
    EXPECT_EQ(SeriesUnits(MonitorKey(2, 6)), "mA");
}

// Where nothing was read the lines break: every series while the instrument is
// away, the recorded SLD values while recording is paused or stopped.
TEST_F(PlotFeedTest, TimeWithoutValuesIsAGapInTheSeriesThatHadNone) {
    const TDateTime t0 = EncodeDateTime(2026, 12, 15, 10, 0, 0, 0);
    data.AddOutputPowerAndTemperature(At(t0), 12.3, 25);
    data.AddMonitorValue(At(t0), 1, 5, 11000);

    // Breaks only the monitor series. Power and temperature get their next value at 2000 ms with
    // no gap between.
    PlotRecordingGap(data, At(IncMilliSecond(t0, 1000)));
    data.AddOutputPowerAndTemperature(At(IncMilliSecond(t0, 2000)), 12.4, 25);
    EXPECT_THAT(PointsOf(MonitorKey(1, 5)), ElementsAre(PlotPoint{ToPlotMillis(t0), 11000}, GapAt(ToPlotMillis(t0) + 1000)));
    EXPECT_THAT(PointsOf(kOutputPowerKey), ElementsAre(PlotPoint{ToPlotMillis(t0), 12.3},
                                                       PlotPoint{ToPlotMillis(t0) + 2000, 12.4}))
        << "the poll cycle's values go on";

    // Taken before the gap is added: a gap brings no new value, so this counter has to show that
    // the data changed.
    const std::uint64_t generation = data.Generation();
    PlotNothingRead(data, At(IncMilliSecond(t0, 3000)));  // unplugged
    EXPECT_GT(data.Generation(), generation) << "the window redraws";
    // A second call during the same absence must add nothing; the gap stays at 3000 ms, where
    // reading stopped.
    PlotNothingRead(data, At(IncMilliSecond(t0, 30000)));
    data.AddOutputPowerAndTemperature(At(IncMilliSecond(t0, 64000)), 25.0, 26);  // back after 61 s
    EXPECT_THAT(PointsOf(kOutputPowerKey),
                ElementsAre(PlotPoint{ToPlotMillis(t0), 12.3}, PlotPoint{ToPlotMillis(t0) + 2000, 12.4},
                            GapAt(ToPlotMillis(t0) + 3000), PlotPoint{ToPlotMillis(t0) + 64000, 25.0}));
    EXPECT_THAT(PointsOf(kTemperatureKey), ::testing::Contains(GapAt(ToPlotMillis(t0) + 3000)));
    EXPECT_EQ(PointsOf(MonitorKey(1, 5)).size(), 2u) << "already broken";
}

// --- CSV ----------------------------------------------------------------------

TEST(PlotCsvTest, OneRowPerTimeWithEmptyCellsAndOnlyTheShownTime) {
    PlotData data;
    const TDateTime t0 = EncodeDateTime(2026, 12, 15, 10, 0, 0, 0);
    const TDateTime t1 = EncodeDateTime(2026, 12, 15, 10, 0, 0, 450);
    const TDateTime t2 = EncodeDateTime(2026, 12, 15, 10, 0, 1, 0);
    const TDateTime t3 = EncodeDateTime(2026, 12, 15, 10, 0, 5, 0);
    data.AddOutputPowerAndTemperature(At(t0), 11.9f, 25);  // a float, as the driver holds it
    data.AddOutputPowerAndTemperature(At(t1), 12.0f, -3);
    data.AddMonitorValue(At(t1), 2, 5, 11234);
    data.AddMonitorValue(At(t2), 2, 5, 11236.5);
    data.AddOutputPowerAndTemperature(At(t3), 1.0f, 26);  // outside the range exported

    std::ostringstream out;
    // Both ends of the range are included: t0 and t2 get rows, t3 does not. SLD 1 T_REAL is asked
    // for but has no data, so it gets no column, while a shown series without a value at some time
    // leaves its cell empty.
    WriteCsv(out, data, {kOutputPowerKey, kTemperatureKey, MonitorKey(1, 5), MonitorKey(2, 5)}, ToPlotMillis(t0),
             ToPlotMillis(t2));

    EXPECT_EQ(out.str(),
              "time,Output power [mW],Temperature [C],SLD 2 T_REAL [Ohm]\r\n"
              "2026-12-15T10:00:00.000+00:00,11.9,25,\r\n"
              "2026-12-15T10:00:00.450+00:00,12,-3,11234\r\n"
              "2026-12-15T10:00:01.000+00:00,,,11236.5\r\n");
}

// A record file has whole seconds, and the command line can record two lines in
// one: each value gets its row, none is lost.
TEST(PlotCsvTest, TwoValuesOfOneSeriesWithOneTimeStampAreBothWritten) {
    PlotData data;
    const TDateTime t = EncodeDateTime(2026, 12, 15, 10, 0, 7, 0);
    data.AddOutputPowerAndTemperature(At(t), 11.9, 25);
    data.AddMonitorValue(At(t), 1, 5, 11000);
    data.AddOutputPowerAndTemperature(At(t), 12.0, 26);
    data.AddGap(kOutputPowerKey, At(t));  // gaps write nothing
    data.AddMonitorValue(At(IncMilliSecond(t, 1000)), 1, 5, 11001);

    std::ostringstream out;
    // The first value of each series at a time goes into the first row, the second into the next.
    // SLD 1 has only one value at 10:00:07, so its cell in the second row is empty.
    WriteCsv(out, data, {kOutputPowerKey, kTemperatureKey, MonitorKey(1, 5)}, ToPlotMillis(t),
             ToPlotMillis(t) + 1000);

    EXPECT_EQ(out.str(),
              "time,Output power [mW],Temperature [C],SLD 1 T_REAL [Ohm]\r\n"
              "2026-12-15T10:00:07.000+00:00,11.9,25,11000\r\n"
              "2026-12-15T10:00:07.000+00:00,12,26,\r\n"
              "2026-12-15T10:00:08.000+00:00,,,11001\r\n");
}

TEST(PlotCsvTest, NumbersHaveADecimalPointAndNoFloatNoise) {
    // 0.1f widened to double is about 0.100000001490116, so printing all the digits of a double
    // would show the noise.
    EXPECT_EQ(CsvNumber(0.1f), "0.1");
    EXPECT_EQ(CsvNumber(15001 * 0.01), "150.01");
    EXPECT_EQ(CsvNumber(-0.4), "-0.4");
    EXPECT_EQ(CsvNumber(6553.5), "6553.5");
    EXPECT_EQ(CsvNumber(65535), "65535");
}

TEST(PlotCsvTest, FileThatCannotBeWrittenRaisesWithTheSystemText) {
    TempDir dir;
    PlotData data;
    data.AddOutputPowerAndTemperature(At(EncodeDateTime(2026, 12, 15, 10, 0, 0, 0)), 1, 2);
    // The missing folder makes opening fail with ENOENT whatever the user's rights are.
    const std::string path = (dir.path / "no-such-folder" / "plot.csv").string();
    try {
        SaveCsvFile(path, data, {kOutputPowerKey}, 0, ToPlotMillis(EncodeDateTime(2027, 1, 1, 0, 0, 0, 0)));
        // Reached only if nothing was thrown; without it a silent failure to save would pass.
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
        EXPECT_THAT(e.what(), HasSubstr(std::strerror(ENOENT)));
    }
}

}  // namespace
}  // namespace qv::test
