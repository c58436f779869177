// The service window's entries turned into command texts: scaling, rounding,
// hexadecimal digits, the locale's decimal separator and the refused entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "driver/uSLDriverUnit.h"
#include "service/service_values.h"

namespace qv::service {
namespace {

// Checks the command texts built for the service window by three functions that either return a
// text or throw. ServiceParameterCommand runs over a table of entries, with scales that ScaleOf
// reads from a driver channel; its refusals, PowerLimitCommand and OpticalUnitCommand have tests
// of their own. EConvertError stands for a text that cannot be read as a number, ERangeError for a
// number that was read but lies outside the allowed range.
const Locale kPoint{};
const Locale kComma{','};

// The scales come from the driver's own service table, so a wrong scale there
// shows up here as a wrong command.
double ScaleOf(int row) {
    // Built once, on the first call, and shared by the later ones; row must be an index of
    // ServiceTable.
    static const TSLDChannel channel;
    return channel.ServiceTable[static_cast<std::size_t>(row)].Scale;
}

struct EntryCase {
    int channel;
    int row;
    std::string key;
    std::string typed;
    // Points to kPoint or kComma, which live as long as the program, so a case can hold the bare
    // address.
    const Locale* locale;
    // Empty when the entry must send nothing.
    std::string command;
};

class ServiceEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ServiceEntryTest, QueuesTheCommandOfTheEntry) {
    const EntryCase& c = GetParam();
    // The typed text goes before the key, the reverse of their order in EntryCase; both are
    // strings, so a swap would still compile.
    EXPECT_EQ(ServiceParameterCommand(c.channel, c.row, c.typed, ScaleOf(c.row), c.key, *c.locale), c.command);
}

// For a scaled row the command is SP, channel, row and the value divided by the scale, in four
// hexadecimal digits: 150.5 on channel 1, row 3 becomes 1505, which is 5E1, hence SP1305E1.
INSTANTIATE_TEST_SUITE_P(
    Entries, ServiceEntryTest,
    ::testing::Values(
        // 150.5 / 0.1 is 1504.99.. in extended precision; single precision makes it 1505
        EntryCase{1, 3, "Limit", "150.5", &kPoint, "SP1305E1"},
        EntryCase{1, 4, "Current", "0.7", &kPoint, "SP140007"},
        EntryCase{3, 5, "Ipd HP", "500", &kPoint, "SP3501F4"},
        EntryCase{1, 2, "Temperature", "10000", &kPoint, "SP122710"},
        EntryCase{2, 6, "Ipd LP", "12", &kPoint, "SP26000C"},
        EntryCase{1, 2, "Temperature", "0", &kPoint, "SP120000"},
        // cut toward zero, not rounded
        EntryCase{1, 4, "Current", "0.79", &kPoint, "SP140007"},
        EntryCase{1, 3, "Limit", "6553.5", &kPoint, "SP13FFFF"},
        // the grid shows the locale's separator, and the entry is read with it
        EntryCase{1, 3, "Limit", "150,5", &kComma, "SP1305E1"},
        EntryCase{4, 4, "Current", "0,7", &kComma, "SP440007"},
        // operation mode and serial go out as typed
        EntryCase{4, 1, "Operation mode", "1", &kPoint, "SP411"},
        EntryCase{4, 1, "Operation mode", "ACC", &kPoint, "SP41ACC"},
        EntryCase{2, 0, "Serial", "AB12345678", &kPoint, "SP20AB12345678"},
        // the operating time is never written
        EntryCase{1, 7, "Operating time", "100", &kPoint, ""}));

TEST(ServiceEntryErrors, ATextThatIsNoNumberFailsWithTheRuntimeMessage) {
    // C's strtod would take "nan" and "inf" and read 12 from "12 mA"; here the whole text has to
    // be a finite number.
    for (const std::string typed : {"abc", "", "1.2.3", "nan", "inf", "12 mA"}) {
        try {
            ServiceParameterCommand(1, 3, typed, ScaleOf(3), "Limit", kPoint);
            ADD_FAILURE() << "no error for '" << typed << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + typed + "' is not a valid floating point value");
        }
    }
}

TEST(ServiceEntryErrors, AFullStopIsNoSeparatorInACommaLocale) {
    EXPECT_THROW(ServiceParameterCommand(1, 3, "150.5", ScaleOf(3), "Limit", kComma), EConvertError);
}

TEST(ServiceEntryErrors, ValuesTheInstrumentCannotHoldAreRefusedWithTheirRange) {
    struct Refused {
        int row;
        std::string key, typed, message;
    };
    // 6553.6 / 0.1 is 65536, hexadecimal 10000, one digit too many. 1e39 exceeds single precision
    // and 1e30 a 64-bit integer, so the range has to be checked before the value becomes an
    // integer.
    for (const Refused& r : {
             Refused{3, "Limit", "-0.1", "'-0.1' is out of range for Limit: 0 to 6553.5"},
             Refused{3, "Limit", "6553.6", "'6553.6' is out of range for Limit: 0 to 6553.5"},
             Refused{2, "Temperature", "65536", "'65536' is out of range for Temperature: 0 to 65535"},
             Refused{5, "Ipd HP", "1e39", "'1e39' is out of range for Ipd HP: 0 to 65535"},
             Refused{4, "Current", "1e30", "'1e30' is out of range for Current: 0 to 6553.5"},
         }) {
        try {
            ServiceParameterCommand(1, r.row, r.typed, ScaleOf(r.row), r.key, kPoint);
            ADD_FAILURE() << "no error for '" << r.typed << "'";
        } catch (const ERangeError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

TEST(PowerLimitEntry, GoesOutAsAtLeastTwoHexDigits) {
    EXPECT_EQ(PowerLimitCommand("100"), "SL64");
    EXPECT_EQ(PowerLimitCommand("5"), "SL05");
    // 300 is 12C: two digits are the minimum, not a fixed width.
    EXPECT_EQ(PowerLimitCommand("300"), "SL12C");
    EXPECT_EQ(PowerLimitCommand("0"), "SL00");
}

TEST(PowerLimitEntry, RefusesNegativeAndNonIntegerEntries) {
    EXPECT_THROW(PowerLimitCommand("-5"), ERangeError);
    // 3000000000 is above 2147483647, the largest signed 32-bit integer, and so fails as a
    // conversion, while -5 above is readable and fails on its range.
    for (const std::string typed : {"12.5", "", "ten", "3000000000"}) {
        try {
            PowerLimitCommand(typed);
            ADD_FAILURE() << "no error for '" << typed << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + typed + "' is not a valid integer value");
        }
    }
}

TEST(OpticalUnitEntry, FlagsWavelengthTenthAndSixSerialCharacters) {
    // SLD1, SLD2, isolator and power monitor: bits 0, 1, 4, 5
    EXPECT_EQ(OpticalUnitCommand(0x33, "1550", "AB1234XY"), "SO339BAB1234");
    // 1555 / 10 is cut to 155, hexadecimal 9B, the same as for 1550.
    EXPECT_EQ(OpticalUnitCommand(0x33, "1555", "AB1234XY"), "SO339BAB1234");
    EXPECT_EQ(OpticalUnitCommand(0xFF, "840", "AB"), "SOFF54AB");
    EXPECT_EQ(OpticalUnitCommand(0x00, "5", ""), "SO0000");
    EXPECT_EQ(OpticalUnitCommand(0x01, "2559", "X"), "SO01FFX");
}

TEST(OpticalUnitEntry, RefusesAWavelengthThatWouldShiftTheSerial) {
    // 2560 / 10 is 256, hexadecimal 100: a third digit would push the serial one place to the
    // right. 2559 still gives FF.
    EXPECT_THROW(OpticalUnitCommand(0x33, "2560", "AB1234"), ERangeError);
    EXPECT_THROW(OpticalUnitCommand(0x33, "-10", "AB1234"), ERangeError);
    EXPECT_THROW(OpticalUnitCommand(0x33, "1550.0", "AB1234"), EConvertError);
}

}  // namespace
}  // namespace qv::service
