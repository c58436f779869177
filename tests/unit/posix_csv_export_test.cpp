// Saving the plot's CSV where the disk fills up: the file that was there stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include "platform/errors.h"
#include "plot/csv_export.h"
#include "support/record_append_fixture.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Files this process writes may grow to `bytes` and no further, as on a disk that
// is full: a write past it fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(PosixCsvExportTest, AWriteThatFailsLeavesTheFileThatWasThere) {
    TempDir dir;
    const std::string path = (dir.path / "plot.csv").string();
    std::ofstream(path, std::ios::binary) << "the export of yesterday\r\n";
    PlotData data;
    const TDateTime start = EncodeDateTime(2026, 12, 15, 10, 0, 0, 0);
    for (int i = 0; i < 1000; ++i) {
        const TDateTime t = IncMilliSecond(start, i * 1000);
        data.AddOutputPowerAndTemperature({t, DateTimeToMilliseconds(t)}, 11.9, 25);
    }
    const TimeSpan span = *data.Span();

    {
        const FileSizeLimit full(4096);
        try {
            SaveCsvFile(path, data, {kOutputPowerKey, kTemperatureKey}, span.first, span.last);
            FAIL() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_THAT(e.what(), HasSubstr(path));
        }
    }
    EXPECT_EQ(ReadFile(path), "the export of yesterday\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 1)
        << "nothing half-written is left beside it";

    SaveCsvFile(path, data, {kOutputPowerKey, kTemperatureKey}, span.first, span.last);
    const std::string saved = ReadFile(path);
    EXPECT_THAT(saved, StartsWith("time,Output power [mW],Temperature [C]\r\n2026-12-15T10:00:00.000+00:00,11.9,25\r\n"));
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 1001);
}

// What another save left beside the file (its own temporary file, under the
// name a fixed rule would take) is neither in the way nor touched.
TEST(PosixCsvExportTest, WritesUnderATemporaryNameOfItsOwn) {
    TempDir dir;
    const std::string path = (dir.path / "plot.csv").string();
    std::filesystem::create_directory(path + ".tmp");
    std::ofstream(path + ".tmp/another save", std::ios::binary) << "its own\r\n";
    PlotData data;
    const TDateTime t = EncodeDateTime(2026, 12, 15, 10, 0, 0, 0);
    data.AddOutputPowerAndTemperature({t, DateTimeToMilliseconds(t)}, 11.9, 25);
    const TimeSpan span = *data.Span();

    SaveCsvFile(path, data, {kOutputPowerKey, kTemperatureKey}, span.first, span.last);
    SaveCsvFile(path, data, {kOutputPowerKey, kTemperatureKey}, span.first, span.last);

    EXPECT_THAT(ReadFile(path), StartsWith("time,Output power [mW],Temperature [C]\r\n"));
    EXPECT_EQ(ReadFile(path + ".tmp/another save"), "its own\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2)
        << "the export and what was there before, nothing left over";
}

}  // namespace
}  // namespace qv::test
