// One line per serial port for a person, the name that is saved for it, and the
// stable /dev/serial/by-id/ name found for a device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/port_list.h"
#include "platform/serial_by_id.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

// Builds the fully described USB port that the tests of the port's line and of its saved name
// share. Those tests set it against entries with little or nothing known, to show what is left out
// and what is used instead. The ordering test checks PortNameLess pair by pair and then SortPorts
// on a mixed list. The by-id test needs no serial hardware: it builds a folder of links in a
// temporary directory and asks StableLinkFor which link leads to a device.
PortEntry Usb() {
    PortEntry e{"ttyUSB0", "/dev/ttyUSB0"};
    e.description = "FT232R USB UART";
    e.manufacturer = "FTDI";
    e.serialNumber = "A10K3ZQ";
    e.vendorId = 0x0403;
    e.productId = 0x6001;
    e.byIdPath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ-if00-port0";
    return e;
}

TEST(PortList, EachEntryIsOneLineWithWhatIsKnown) {
    PortEntry sameTexts{"ttyACM0", "/dev/ttyACM0"};
    // Description and manufacturer are the same text, which the line shows once. With a vendor ID
    // but no product ID, the USB part is the vendor's four hex digits without a colon.
    sameTexts.description = sameTexts.manufacturer = "Arduino";
    sameTexts.vendorId = 0x2341;
    PortEntry unplugged{"/dev/serial/by-id/usb-QV-if00", "/dev/serial/by-id/usb-QV-if00"};
    // An entry may stand for a port that is not there. Its line says so, and its name is already
    // the by-id path.
    unplugged.present = false;
    struct Case {
        PortEntry entry;
        const char* line;
    } cases[] = {
        {Usb(), "ttyUSB0: FT232R USB UART, FTDI, S/N A10K3ZQ, USB 0403:6001, "
                "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ-if00-port0"},
        {PortEntry{"ttyS0", "/dev/ttyS0"}, "ttyS0"},
        {sameTexts, "ttyACM0: Arduino, USB 2341"},
        {unplugged, "/dev/serial/by-id/usb-QV-if00: not present now"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribePort(c.entry), c.line);
}

TEST(PortList, AUsbDeviceIsSavedByTheNameThatSurvivesAReplug) {
    // The by-id path is preferred where the entry has one; an entry without it is saved under its
    // plain name.
    EXPECT_EQ(PortNameToSave(Usb()), "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ-if00-port0");
    EXPECT_EQ(PortNameToSave(PortEntry{"ttyS0", "/dev/ttyS0"}), "ttyS0");
}

// The one order of the port dialog and of the command line's `ports`.
TEST(PortList, PortsAreOrderedWithNumbersAsNumbersAndLettersWithoutCase) {
    struct Case {
        const char* less;
        const char* more;
    };
    // Runs of digits compare by value, so COM002 comes before COM10. Leading zeros and case count
    // only when the names are otherwise equal: ttyUSB1 comes before ttyUSB01x because of the x,
    // while COM01 before COM1 and COM3 before com3 are settled by the plain characters.
    for (const Case& c : {Case{"COM2", "COM10"}, Case{"ttyUSB2", "ttyUSB10"}, Case{"ttyUSB9", "ttyUSB10"},
                          Case{"ttyACM0", "ttyUSB0"}, Case{"ttyS2", "ttyS10"}, Case{"COM3", "COM3A"},
                          Case{"ttyUSB1", "ttyUSB01x"}, Case{"COM002", "COM10"}, Case{"com2", "COM10"},
                          Case{"COM3", "com10"}, Case{"a", "B"}, Case{"COM3", "com3"}, Case{"COM01", "COM1"},
                          Case{"/tmp/qv-link", "COM1"}}) {
        EXPECT_TRUE(PortNameLess(c.less, c.more)) << c.less << " < " << c.more;
        // Asked both ways round, since a sort needs an order in which two names are never each
        // less than the other. A name is not less than itself either, as checked after the loop.
        EXPECT_FALSE(PortNameLess(c.more, c.less)) << c.more << " < " << c.less;
    }
    EXPECT_FALSE(PortNameLess("COM4", "COM4"));

    std::vector<PortEntry> ports;
    for (const char* name : {"ttyUSB10", "com10", "ttyUSB2", "COM2", "ttyS0", "COM1"})
        ports.push_back(PortEntry(name, std::string("/dev/") + name));
    SortPorts(ports);
    std::vector<std::string> names;
    for (const PortEntry& p : ports) names.push_back(p.name);
    // com10 follows COM2 although its letters are small: 10 is compared with 2 as a number, and
    // case does not set it apart.
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "com10", "ttyS0", "ttyUSB2", "ttyUSB10"}));
}

// A by-id folder as udev makes it: links named for the device, leading to the
// device node; here a plain file stands for the node.
TEST(SerialById, FindsTheLinkThatLeadsToTheDevice) {
    TempDir dir;
    const auto byId = dir.path / "by-id";
    std::filesystem::create_directory(byId);
    std::ofstream(dir.path / "ttyUSB1") << "";
    std::ofstream(dir.path / "ttyUSB0") << "";
    // A relative link target is resolved from the folder that holds the link, so ../ttyUSB0 leads
    // to the file beside by-id.
    std::filesystem::create_symlink("../ttyUSB0", byId / "usb-Other_Device_0001-if00");
    std::filesystem::create_symlink("../ttyUSB1", byId / "usb-QV_Quorvantidel_123456-if00-port0");
    // A second link to the same node, as a device with two interfaces has. The answer expected
    // below is the if00 link, so the choice between the two has to be settled.
    std::filesystem::create_symlink("../ttyUSB1", byId / "usb-QV_Quorvantidel_123456-if01-port0");
    // This link leads nowhere. The search has to pass over it and still find the others.
    std::filesystem::create_symlink("../gone", byId / "usb-Dangling-if00");
    // The device may be named by a link of its own (the operator's, or udev's by-path).
    std::filesystem::create_symlink(dir.path / "ttyUSB1", dir.path / "instrument");

    const std::string links = byId.string();
    // The result is the path of the link inside the folder as it was passed in, not the node the
    // link leads to.
    EXPECT_EQ(StableLinkFor((dir.path / "ttyUSB1").string(), links), links + "/usb-QV_Quorvantidel_123456-if00-port0");
    // The device is itself given as a link here, so both sides must be followed to the node;
    // comparing the names as written would find nothing.
    EXPECT_EQ(StableLinkFor((dir.path / "instrument").string(), links), links + "/usb-QV_Quorvantidel_123456-if00-port0");
    EXPECT_EQ(StableLinkFor((dir.path / "ttyUSB0").string(), links), links + "/usb-Other_Device_0001-if00");
    EXPECT_EQ(StableLinkFor((dir.path / "ttyS0").string(), links), "") << "a device that does not exist";
    // A folder that is missing gives an empty string, the same answer as a device without a link,
    // and no exception.
    EXPECT_EQ(StableLinkFor((dir.path / "ttyUSB1").string(), (dir.path / "none").string()), "") << "no by-id folder";
}

}  // namespace
}  // namespace qv::test
