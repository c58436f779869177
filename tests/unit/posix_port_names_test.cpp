// Where a port name leads on POSIX systems.
#include <gtest/gtest.h>

#include "platform/serial_port.h"

namespace qv {
namespace {

TEST(PosixPortNames, PortNamesWithASlashArePathsOthersLiveInDev) {
    EXPECT_EQ(DevicePathForPortName("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathForPortName("/tmp/qv-link"), "/tmp/qv-link");
}

}  // namespace
}  // namespace qv
