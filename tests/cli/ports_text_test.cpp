// What `ports` prints: each port as the port dialog describes it, in name order.
#include <gtest/gtest.h>

#include "cli/serial_ports_text.h"

namespace qv::cli {
namespace {

// A USB serial adapter with all a system tells of one.
PortEntry UsbAdapter(const std::string& description, const std::string& byIdPath) {
    PortEntry usb("ttyUSB0", "/dev/ttyUSB0");
    usb.description = description;
    usb.manufacturer = "FTDI";
    usb.serialNumber = "A10K3ZQ";
    usb.vendorId = 0x0403;
    usb.productId = 0x6001;
    usb.byIdPath = byIdPath;
    return usb;
}

TEST(PortsTextTest, OneLinePerPortInNameOrderWithWhatIdentifiesIt) {
    const PortEntry usb =
        UsbAdapter("FT232R USB UART", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ-if00-port0");
    const PortEntry plain("ttyS0", "/dev/ttyS0");
    EXPECT_EQ(PortsText({usb, plain}),
              "ttyS0\n"
              "ttyUSB0: FT232R USB UART, FTDI, S/N A10K3ZQ, USB 0403:6001, "
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ-if00-port0\n");
    EXPECT_EQ(PortsText({}), "No serial ports found\n");

    PortEntry odd("ttyACM0", "/dev/ttyACM0");
    odd.description = "Gadget\x1B[2J";  // a device's own text
    EXPECT_EQ(PortsText({odd}), "ttyACM0: Gadget\\x1B[2J\n");
}

// For scripts: the same ports and order as JSON, what is not known as null, and
// a device's own texts escaped as JSON strings.
TEST(PortsJsonTest, OneArrayInNameOrderWithNullForWhatIsNotKnown) {
    const PortEntry usb = UsbAdapter("FT232R \"USB\" UART", "/dev/serial/by-id/usb-FTDI");
    const PortEntry plain("ttyS0", "/dev/ttyS0");
    EXPECT_EQ(PortsJson({usb, plain}),
              "[{\"name\":\"ttyS0\",\"path\":\"/dev/ttyS0\",\"description\":null,\"manufacturer\":null,"
              "\"serial_number\":null,\"vendor_id\":null,\"product_id\":null,\"by_id\":null},"
              "{\"name\":\"ttyUSB0\",\"path\":\"/dev/ttyUSB0\",\"description\":\"FT232R \\\"USB\\\" UART\","
              "\"manufacturer\":\"FTDI\",\"serial_number\":\"A10K3ZQ\",\"vendor_id\":\"0403\",\"product_id\":\"6001\","
              "\"by_id\":\"/dev/serial/by-id/usb-FTDI\"}]\n");
    EXPECT_EQ(PortsJson({}), "[]\n") << "no ports is an empty list, not a sentence";
}

TEST(PortsTextTest, NumbersInNamesAreOrderedAsNumbers) {
    EXPECT_EQ(PortsText({PortEntry("COM10", "\\\\.\\COM10"), PortEntry("COM2", "\\\\.\\COM2"),
                         PortEntry("COM1", "\\\\.\\COM1")}),
              "COM1\nCOM2\nCOM10\n");
    struct Case {
        const char* less;
        const char* more;
    };
    for (const Case& c : {Case{"ttyUSB9", "ttyUSB10"}, Case{"ttyACM0", "ttyUSB0"}, Case{"ttyS2", "ttyS10"},
                          Case{"COM3", "COM3A"}, Case{"ttyUSB1", "ttyUSB01x"}, Case{"a", "b"}, Case{"COM002", "COM10"}}) {
        EXPECT_TRUE(PortNameLess(c.less, c.more)) << c.less << " < " << c.more;
        EXPECT_FALSE(PortNameLess(c.more, c.less)) << c.more << " < " << c.less;
    }
    EXPECT_FALSE(PortNameLess("COM4", "COM4"));
}

}  // namespace
}  // namespace qv::cli
