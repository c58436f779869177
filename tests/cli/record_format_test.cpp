// The CSV form of the record line and its header.
#include <gmock/gmock.h>

#include "connection/record_format.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"

namespace qv::cli {
namespace {

// Checks that CsvLine puts the given ISO time in place of the record's own, turns semicolons into
// commas and drops the last one, and that CsvHeader builds the matching columns from the driver's
// channel count.
TEST(RecordFormatTest, CsvLineTakesTheIsoTimeAndCommas) {
    EXPECT_EQ(CsvLine("15.12.2026 10:00:00;-0.40;12000;120.00;250.0;4.5;25;", "2026-12-15T10:00:00"),
              "2026-12-15T10:00:00,-0.40,12000,120.00,250.0,4.5,25");
    EXPECT_EQ(CsvLine("15.12.2026;0.0;25;", "2026-12-15T00:00:00"), "2026-12-15T00:00:00,0.0,25")
        << "a record time without its midnight time part";
}

TEST(RecordFormatTest, HeaderNamesEveryColumnWithItsUnit) {
    VirtualClock clock;
    FakeSerialPort port{clock};
    RecordingHost host;
    TSLDriver driver{port, clock, host};
    // Set by hand because no port is opened here; two channels give 1 + 2 * 4 + 2 = 11 columns.
    driver.ChannelCount = 2;
    EXPECT_EQ(CsvHeader(driver),
              "time,SLD1 I_TEC [A],SLD1 T_REAL [Ohm],SLD1 I_REAL [mA],SLD1 IPD_REAL [uA],"
              "SLD2 I_TEC [A],SLD2 T_REAL [Ohm],SLD2 I_REAL [mA],SLD2 IPD_REAL [uA],output power [mW],temperature [C]");
    // A decimal comma would split a number into two fields.
    EXPECT_EQ(CsvLocale().decimalSeparator, '.');
}

}  // namespace
}  // namespace qv::cli
