// Ctrl+C reaches the command-line program as a stop request, as SIGINT does on
// other systems. The request stays for the whole process, so ctest runs these
// cases on their own (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>

#include "cli/stop_signal.h"

namespace qv {
namespace {

TEST(Win32StopSignal, CtrlCAsksToStopAndEndsAWait) {
    cli::InstallStopHandlers();
    ASSERT_FALSE(cli::StopRequested());
    // A console of its own: ctest gives the program none, and only a console
    // delivers Ctrl+C.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
    // Had Ctrl+C not reached the handler, the wait would run its full minute and
    // say that no stop came.
    EXPECT_TRUE(cli::WaitOrStop(60000));
    EXPECT_EQ(cli::StopSignal(), SIGINT);
    EXPECT_TRUE(cli::SignalStopRequest().Requested());
}

}  // namespace
}  // namespace qv
