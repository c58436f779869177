// The record file's append on POSIX systems: the system's reason for a failure,
// a file locked by another program, and a line cut short by a full disk.
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/record_append_fixture.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

// The tests run as root, who may write where permission bits forbid it; these
// paths fail for any user.
TEST_F(AppendRecordLineTest, UnwritablePlacesRaiseWithTheSystemsText) {
    std::ofstream(dir.path / "plain") << "x";
    std::filesystem::create_directory(dir.path / kRecordFileName);

    EXPECT_THAT(FailureOf((dir.path / "plain" / kRecordFileName).string(), "a;"),
                HasSubstr(std::strerror(ENOTDIR)));
    EXPECT_THAT(FailureOf(Path(), "a;"), HasSubstr(std::strerror(EISDIR)));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path / "plain"));
}

TEST_F(AppendRecordLineTest, FileLockedByAnotherProgramIsLeftAsItIs) {
    AppendRecordLine(Path(), "old;");
    const int other = ::open(Path().c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    EXPECT_THAT(FailureOf(Path(), "new;"), HasSubstr(std::strerror(EWOULDBLOCK)));
    ::close(other);

    EXPECT_EQ(ReadFile(Path()), "old;\r\n");
    AppendRecordLine(Path(), "new;");
    EXPECT_EQ(ReadFile(Path()), "old;\r\nnew;\r\n");
}

// The file size limit makes the system take only part of the line, then refuse
// the rest, as a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(AppendRecordLineTest, LineCutShortByAFullDiskIsTakenBack) {
    AppendRecordLine(Path(), "15.12.2026 10:00:00;0.53;1001;");
    const std::string before = ReadFile(Path());
    {
        FileSizeLimit limit(before.size() + 10);
        EXPECT_THAT(FailureOf(Path(), "15.12.2026 10:00:01;1.24;1002;"), HasSubstr(std::strerror(EFBIG)));
    }
    EXPECT_EQ(ReadFile(Path()), before);
}

}  // namespace
}  // namespace qv::test
