// A device list longer than the first buffer is read whole through a larger one,
// as QueryDosDevice's list on a machine with many devices must be.
#include <gmock/gmock.h>

#include <cstring>

#include "platform/com_port_names.h"
#include "platform/growing_buffer.h"

namespace qv {
namespace {

using ::testing::ElementsAre;

// A system call that writes `list` when the buffer takes it whole and otherwise
// fails the way QueryDosDevice does; it notes each buffer's size.
struct DeviceListCall {
    explicit DeviceListCall(std::string deviceList, bool failing = false)
        : list(std::move(deviceList)), otherFailure(failing) {}

    std::string list;
    bool otherFailure;
    std::vector<std::size_t> capacities;

    BufferFill operator()(char* buffer, std::size_t capacity) {
        capacities.push_back(capacity);
        if (otherFailure) return {0, false};
        if (list.size() > capacity) return {0, true};
        std::memcpy(buffer, list.data(), list.size());
        return {list.size(), false};
    }
};

// Between 64 and 128 KiB of devices, the COM ports among the last.
std::string LongDeviceList() {
    std::string list;
    for (int n = 0; n < 3000; ++n) list += "HarddiskVolumeShadowCopy" + std::to_string(n) + '\0';
    list += std::string("COM3") + '\0' + "COM12" + '\0' + '\0';
    return list;
}

TEST(GrowingBufferTest, AListLongerThanTheFirstBufferIsReadWhole) {
    DeviceListCall call(LongDeviceList());
    ASSERT_GT(call.list.size(), 64u * 1024);
    ASSERT_LE(call.list.size(), 128u * 1024);
    const std::string read = ReadIntoGrowingBuffer(std::ref(call), 64 * 1024, 64 * 1024 * 1024);
    EXPECT_EQ(read, call.list);
    EXPECT_THAT(call.capacities, ElementsAre(64u * 1024, 128u * 1024));
    EXPECT_THAT(ComPortsInDeviceList(read.data(), read.size()), ElementsAre("COM3", "COM12"));
}

TEST(GrowingBufferTest, AShortListIsReadInOneCall) {
    DeviceListCall call(std::string("COM1") + '\0' + '\0');
    EXPECT_EQ(ReadIntoGrowingBuffer(std::ref(call), 16, 1024), call.list);
    EXPECT_THAT(call.capacities, ElementsAre(16u));
}

TEST(GrowingBufferTest, AFailureOrAListBeyondTheLimitReadsAsNothing) {
    DeviceListCall failing(std::string("COM1") + '\0' + '\0', true);
    EXPECT_EQ(ReadIntoGrowingBuffer(std::ref(failing), 16, 1024), "");
    EXPECT_THAT(failing.capacities, ElementsAre(16u)) << "only a buffer too small is worth another try";

    DeviceListCall huge(std::string(3000, 'x'));
    EXPECT_EQ(ReadIntoGrowingBuffer(std::ref(huge), 16, 1000), "");
    EXPECT_THAT(huge.capacities, ElementsAre(16u, 32u, 64u, 128u, 256u, 512u, 1000u));
}

}  // namespace
}  // namespace qv
