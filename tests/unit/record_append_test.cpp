// The record file's append on every system: a line ends in CR LF, the first one
// makes the file. Each system's own failures have a test file of their own.
#include "support/record_append_fixture.h"

namespace qv::test {
namespace {

TEST_F(AppendRecordLineTest, FirstLineCreatesTheFileLaterLinesAppend) {
    AppendRecordLine(Path(), "a;1;");
    AppendRecordLine(Path(), "b;2;");
    EXPECT_EQ(ReadFile(Path()), "a;1;\r\nb;2;\r\n");
}

}  // namespace
}  // namespace qv::test
