// Which Windows device names the port list offers.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <string>

#include "platform/com_port_names.h"

namespace qv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ComPortNames, ComAndAPositiveDecimalNumber) {
    struct Case {
        const char* device;
        bool port;
    };
    for (const Case& c : {Case{"COM1", true}, Case{"com3", true}, Case{"Com256", true}, Case{"COM01", true},
                          Case{"COM2147483647", true}, Case{"COM0", false}, Case{"COMX", false},
                          Case{"COM", false}, Case{"COM1A", false}, Case{"COM-1", false}, Case{"COM+1", false},
                          Case{"COM 1", false}, Case{"LPT1", false}, Case{"CON", false}, Case{"CNCA0", false},
                          Case{"COM2147483648", false}, Case{"", false}}) {
        EXPECT_EQ(IsComPortName(c.device), c.port) << c.device;
    }
}

// However long, the rest of the name is read whole: leading zeros count for
// nothing, and anything that is no digit, at the tenth place or later, makes
// the name no port's, as at the first.
TEST(ComPortNames, TheNumberIsReadWholeWhateverItsLength) {
    struct Case {
        const char* device;
        bool port;
    };
    for (const Case& c : {Case{"COM0000000001", true}, Case{"COM00000000001", true},
                          Case{"COM000000000000000000002147483647", true}, Case{"COM0000000000", false},
                          Case{"COM0000000001junk", false}, Case{"COM00000000017", true},
                          Case{"COM1000000000x", false}, Case{"COM21474836470", false},
                          Case{"COM99999999999999999999999", false}}) {
        EXPECT_EQ(IsComPortName(c.device), c.port) << c.device;
    }
}

TEST(ComPortNames, DeviceListKeepsThePortsAsTheSystemSpellsThem) {
    const char list[] = "C:\0com10\0LPT1\0COM3\0COM0\0NUL\0COMX\0COM1\0\0";
    EXPECT_THAT(ComPortsInDeviceList(list, sizeof list - 1), ElementsAre("com10", "COM3", "COM1"));
}

TEST(ComPortNames, DeviceListEndsAtAnEmptyNameOrAtItsSize) {
    const char list[] = "COM1\0\0COM2\0";
    EXPECT_THAT(ComPortsInDeviceList(list, sizeof list - 1), ElementsAre("COM1"));
    // A list cut off without its closing zero still gives the names it holds.
    const char cut[] = {'C', 'O', 'M', '4', '\0', 'C', 'O', 'M', '5'};
    EXPECT_THAT(ComPortsInDeviceList(cut, sizeof cut), ElementsAre("COM4", "COM5"));
    EXPECT_THAT(ComPortsInDeviceList("", 0), IsEmpty());
}

}  // namespace
}  // namespace qv
