// What `ports` prints: each port as the port dialog describes it, in name order.
#include <gtest/gtest.h>

#include "cli/serial_ports_text.h"

namespace qv::cli {
namespace {

TEST(PortsTextTest, OneLinePerPortInNameOrderWithWhatIdentifiesIt) {
    PortEntry usb("ttyUSB0", "/dev/ttyUSB0");
    usb.description = "FT232R USB UART";
    usb.manufacturer = "FTDI";
    usb.serialNumber = "A10K3ZQ";
    usb.vendorId = 0x0403;
    usb.productId = 0x6001;
    usb.byIdPath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ-if00-port0";
    const PortEntry plain("ttyS0", "/dev/ttyS0");
    EXPECT_EQ(PortsText({usb, plain}),
              "ttyS0\n"
              "ttyUSB0: FT232R USB UART, FTDI, S/N A10K3ZQ, USB 0403:6001, "
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ-if00-port0\n");
    EXPECT_EQ(PortsText({}), "No serial ports found\n");
}

}  // namespace
}  // namespace qv::cli
