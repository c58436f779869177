// What a failed open tells the operator beyond the system's text: the cause on
// this computer and what to do about it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/open_failure.h"

namespace qv::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// One failed open and the fragments its advice must and must not contain. Fragments are matched as
// substrings, so the wording around them may change freely.
struct AdviceCase {
    const char* name;
    // In order: the error number, the device path, its owner and group, whether that group has
    // access, and the programs holding the device, each with its PID.
    OpenFailure failure;
    std::vector<std::string> says;     // every one of these
    std::vector<std::string> saysNot;  // none of these
};

class OpenFailureAdviceTest : public ::testing::TestWithParam<AdviceCase> {};

// Each row runs as a test of its own, named after its first field, so the names must be unique and
// fit for a test name. EXPECT lets one run report every fragment that is wrong.
TEST_P(OpenFailureAdviceTest, NamesTheCauseAndTheRemedy) {
    const AdviceCase& c = GetParam();
    const std::string advice = OpenFailureAdvice(c.failure);
    for (const std::string& text : c.says) EXPECT_THAT(advice, HasSubstr(text));
    for (const std::string& text : c.saysNot) EXPECT_THAT(advice, Not(HasSubstr(text)));
}

// Only a path for the advice to quote; the expected texts hold whether or not such a device
// exists.
const std::string kUsb = "/dev/ttyUSB0";

// EACCES and EPERM both count as no permission, EBUSY and EWOULDBLOCK both as in use. The usermod
// hint needs a group that has access and is not root's. The first row forbids "dialout", so the
// group must come from the failure and not from a fixed text. ModemManager brings its own remedy
// when it is among the holders, and is only suggested when no holder is known.
INSTANTIATE_TEST_SUITE_P(
    Errors, OpenFailureAdviceTest,
    ::testing::Values(
        AdviceCase{"NoPermissionNamesTheDevicesGroup",
                   {EACCES, kUsb, "root", "uucp", true, {}},
                   {"no permission to use /dev/ttyUSB0", "group 'uucp'", "(sudo usermod -aG uucp $USER), then log in again"},
                   {"dialout"}},
        // Joining root's group is no remedy, nor is a group without access.
        AdviceCase{"NoPermissionAndNoGroupToJoin",
                   {EACCES, kUsb, "root", "root", true, {}},
                   {"no permission to use /dev/ttyUSB0 (it belongs to 'root')", "Ask the administrator"},
                   {"usermod"}},
        AdviceCase{"NoPermissionGroupMayNotWrite",
                   {EPERM, kUsb, "root", "dialout", false, {}},
                   {"Ask the administrator"},
                   {"usermod"}},
        AdviceCase{"InUseByAProgramFoundInProc",
                   {EBUSY, kUsb, "", "", false, {{"minicom", 4242}}},
                   {"/dev/ttyUSB0 is in use by another program: minicom (PID 4242). Close it and try again."},
                   {"ModemManager"}},
        AdviceCase{"InUseByPrograms",
                   {EBUSY, kUsb, "", "", false, {{"minicom", 4242}, {"screen", 4250}}},
                   {"in use by another program: minicom (PID 4242), screen (PID 4250). Close them and try again."},
                   {}},
        AdviceCase{"InUseByModemManager",
                   {EWOULDBLOCK, kUsb, "", "", false, {{"ModemManager", 812}, {"cat", 999}}},
                   {"ModemManager (PID 812), cat (PID 999)", "probes every new serial device", "ID_MM_DEVICE_IGNORE"},
                   {}},
        AdviceCase{"InUseByAProgramThatCannotBeSeen",
                   {EBUSY, kUsb, "", "", false, {}},
                   {"/dev/ttyUSB0 is in use by another program.", "modem manager (ModemManager)"},
                   {"PID"}},
        AdviceCase{"Missing",
                   {ENOENT, "/dev/serial/by-id/usb-QV-if00", "", "", false, {}},
                   {"/dev/serial/by-id/usb-QV-if00 does not exist: is the instrument plugged in and switched on?"},
                   {}},
        AdviceCase{"NoDeviceBehindTheNode",
                   {ENXIO, "/dev/ttyS4", "root", "dialout", true, {}},
                   {"No device answers at /dev/ttyS4: is the instrument plugged in and switched on?"},
                   {"usermod"}},
        AdviceCase{"NotASerialPort",
                   {ENOTTY, "/home/op/notes.txt", "op", "op", false, {}},
                   {"/home/op/notes.txt is not a serial port", "\"Connection\""},
                   {}}),
    [](const ::testing::TestParamInfo<AdviceCase>& info) { return std::string(info.param.name); });

TEST(OpenFailureAdvice, SaysNothingWhereItKnowsNothingMore) {
    // The group here has access, yet no usermod hint appears: the error number decides first, and
    // EIO has no advice.
    EXPECT_EQ(OpenFailureAdvice({EIO, kUsb, "root", "dialout", true, {}}), "");
    // Zero is no error at all, and likewise yields an empty text.
    EXPECT_EQ(OpenFailureAdvice({0, kUsb, "", "", false, {}}), "");
}

}  // namespace
}  // namespace qv::test
