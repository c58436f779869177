// The record file's append on Windows: whole lines, and a file another program
// holds left as it is.
#include <gtest/gtest.h>

#include <gmock/gmock.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/record_line.h"
#include "platform/errors.h"
#include "platform/win32_error_text.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Win32RecordAppendTest : public ::testing::Test {
protected:
    std::string Path() const { return (dir.path / kRecordFileName).string(); }
    // The message of the failure, which must name the system's reason.
    std::string FailureOf(const std::string& path, const std::string& line) {
        try {
            AppendRecordLine(path, line);
        } catch (const EInOutError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no error for " << path;
        return {};
    }
    TempDir dir;
};

TEST_F(Win32RecordAppendTest, FirstLineCreatesTheFileLaterLinesAppend) {
    AppendRecordLine(Path(), "a;1;");
    AppendRecordLine(Path(), "b;2;");
    EXPECT_EQ(ReadFile(Path()), "a;1;\r\nb;2;\r\n");
}

TEST_F(Win32RecordAppendTest, UnwritablePlacesRaiseWithTheSystemsText) {
    std::filesystem::create_directory(dir.path / kRecordFileName);
    EXPECT_THAT(FailureOf(Path(), "a;"), HasSubstr("cannot open " + Path() + ": "));
    EXPECT_THAT(FailureOf((dir.path / "missing" / kRecordFileName).string(), "a;"),
                HasSubstr(Win32ErrorText(ERROR_PATH_NOT_FOUND)));
}

TEST_F(Win32RecordAppendTest, FileHeldByAnotherProgramIsLeftAsItIs) {
    AppendRecordLine(Path(), "old;");
    // A reader that lets nobody write, as a spreadsheet holding the file does.
    HANDLE other = ::CreateFileA(Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    EXPECT_THAT(FailureOf(Path(), "new;"), HasSubstr(Win32ErrorText(ERROR_SHARING_VIOLATION)));
    ::CloseHandle(other);

    EXPECT_EQ(ReadFile(Path()), "old;\r\n");
    AppendRecordLine(Path(), "new;");
    EXPECT_EQ(ReadFile(Path()), "old;\r\nnew;\r\n");
}

}  // namespace
}  // namespace qv::test
