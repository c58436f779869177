// The record file's append on Windows: the system's reason for a failure, and a
// file another program holds left as it is.
#include <gtest/gtest.h>

#include <gmock/gmock.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/win32_error_text.h"
#include "support/record_append_fixture.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;

TEST_F(AppendRecordLineTest, UnwritablePlacesRaiseWithTheSystemsText) {
    std::filesystem::create_directory(dir.path / kRecordFileName);
    EXPECT_THAT(FailureOf(Path(), "a;"), HasSubstr("cannot open " + Path() + ": "));
    EXPECT_THAT(FailureOf((dir.path / "missing" / kRecordFileName).string(), "a;"),
                HasSubstr(Win32ErrorText(ERROR_PATH_NOT_FOUND)));
}

TEST_F(AppendRecordLineTest, FileHeldByAnotherProgramIsLeftAsItIs) {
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
