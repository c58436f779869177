/*
 * Checks the state a new driver starts with, how FormatParametr turns raw table values into text,
 * and how SetStateFlags unpacks a state byte into a channel's flags. The driver tests work on the
 * driver member that DriverFixture provides, and a format case writes its raw value straight into
 * a channel table before it asks for the text. SetStateFlags is a free function, so its test needs
 * no driver, just a bare TSLDChannel.
 */
#include <gtest/gtest.h>

#include "support/driver_fixture.h"

namespace qv::test {
namespace {

class DeviceModelTest : public DriverFixture {};

TEST_F(DeviceModelTest, NewDriverHoldsNoDeviceAndFourDefaultChannels) {
    EXPECT_EQ(driver.PortHandle, -1);
    EXPECT_FALSE(driver.DeviceValid);
    EXPECT_FALSE(driver.RemoteMode);
    EXPECT_FALSE(driver.Simulated);
    EXPECT_EQ(driver.ChannelCount, 0);
    for (int n = 1; n <= 4; ++n) {
        const TSLDChannel& ch = driver.Channel(n);
        EXPECT_FALSE(ch.Enabled || ch.Active || ch.TemperatureStable || ch.TecError || ch.StateBit4 || ch.SldOn ||
                     ch.CurrentLimit || ch.Fault || ch.Installed);
        EXPECT_EQ(ch.MonitorTable[1].Name, "I_TEC");
        EXPECT_EQ(ch.MonitorTable[8].Name, "T_SET");
        EXPECT_EQ(ch.MonitorTable[5].Number, 5);
        EXPECT_EQ(ch.ServiceTable[0].Name, "SERIAL");
        EXPECT_EQ(ch.ServiceTable[9].Name, "OP_TIME");
        EXPECT_EQ(ch.ServiceTable[7].Name, "");
    }
}

struct FormatCase {
    bool service;
    int row;
    int value;
    char separator;
    const char* expected;
};

// WithParamInterface adds the case table alone; the ::testing::Test base already comes in through
// DeviceModelTest, and TestWithParam would bring in a second one.
class FormatParametrTest : public DeviceModelTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatParametrTest, FormatsRawValueWithScaleAndPicture) {
    const FormatCase& c = GetParam();
    // Set for each case, so the expected text does not depend on the regional settings of the
    // machine.
    driver.FormatSettings.decimalSeparator = c.separator;
    auto& table = driver.Channel(2);
    (c.service ? table.ServiceTable[static_cast<std::size_t>(c.row)] : table.MonitorTable[static_cast<std::size_t>(c.row)])
        .Value = c.value;
    EXPECT_EQ(driver.FormatParametr(2, c.row, c.service), c.expected);
}

// The row picks scale and padding: raw 5 in monitor row 3 gives 000.5, raw 1500 in service row 4
// gives 150.0. Padding is a minimum, so 123456 in a four-digit row comes out whole.
INSTANTIATE_TEST_SUITE_P(
    Examples, FormatParametrTest,
    ::testing::Values(FormatCase{false, 1, 123, '.', "1.23"}, FormatCase{false, 1, -5, '.', "-0.05"},
                      FormatCase{false, 3, 5, '.', "000.5"}, FormatCase{false, 1, 1234, '.', "12.34"},
                      FormatCase{false, 5, 25, '.', "0025"}, FormatCase{true, 4, 1500, '.', "150.0"},
                      FormatCase{true, 5, 7, '.', "007"}, FormatCase{true, 1, 1, '.', "1"},
                      FormatCase{false, 2, 1500, '.', "15.00"}, FormatCase{true, 3, 1500, '.', "150.0"},
                      FormatCase{true, 9, 3600, '.', "3600"}, FormatCase{false, 5, 123456, '.', "123456"},
                      FormatCase{false, 1, 123, ',', "1,23"}, FormatCase{false, 3, 5, ',', "000,5"},
                      FormatCase{true, 3, 1500, ',', "150,0"}, FormatCase{false, 2, 0, '.', "0.00"}));

TEST_F(DeviceModelTest, SerialRowFormatsToTheSerialTextOnceKnown) {
    EXPECT_EQ(driver.FormatParametr(1, 0, true), "000000");
    driver.Channel(1).ServiceTable[0].DisplayFormat = "A12345";
    EXPECT_EQ(driver.FormatParametr(1, 0, true), "A12345");
}

TEST(SetStateFlagsTest, EachBitSetsItsFlag) {
    TSLDChannel ch;
    // 0x24 is bits 2 and 5.
    SetStateFlags(ch, 0x24);
    EXPECT_TRUE(ch.TemperatureStable);
    EXPECT_TRUE(ch.SldOn);
    EXPECT_FALSE(ch.Enabled || ch.Active || ch.TecError || ch.StateBit4 || ch.CurrentLimit || ch.Fault);
    // 0xDB is the complement of 0x24, so this second call must also clear the two flags the first
    // one set.
    SetStateFlags(ch, 0xDB);
    EXPECT_TRUE(ch.Enabled && ch.Active && ch.TecError && ch.StateBit4 && ch.CurrentLimit && ch.Fault);
    EXPECT_FALSE(ch.TemperatureStable || ch.SldOn);
}

}  // namespace
}  // namespace qv::test
