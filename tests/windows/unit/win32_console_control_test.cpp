// The console's control events as the command line handles them, each case on a
// handler of its own (the program's one is checked with a real Ctrl+C in
// win32_stop_signal_test.cpp). Windows ends a program as soon as its handler
// returns from a close, log-off or shut-down event: the handler must not return
// before the command has handed the instrument back.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <csignal>
#include <future>

#include "cli/win32_console_control.h"

namespace qv::cli {
namespace {

constexpr DWORD kLongWaitMs = 60000;

// The handler as Windows calls it: on a thread of its own.
std::future<BOOL> Deliver(ConsoleControl& control, DWORD event, DWORD endWaitMs = kLongWaitMs) {
    return std::async(std::launch::async, [&control, event, endWaitMs] { return control.OnEvent(event, endWaitMs); });
}

class EndingEventTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(EndingEventTest, AsksToStopAndHoldsTheEndUntilTheCommandIsOver) {
    ConsoleControl control;
    std::future<BOOL> handler = Deliver(control, GetParam());
    // Had the event asked for no stop, this would wait its full minute.
    control.WaitForWakeUp(kLongWaitMs);
    ASSERT_TRUE(control.Request().Requested());
    EXPECT_EQ(control.StopSignal(), SIGTERM);
    EXPECT_EQ(handler.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "returned while the command still had the instrument";
    control.CommandEnded();
    EXPECT_EQ(handler.get(), TRUE);
}

INSTANTIATE_TEST_SUITE_P(Win32ConsoleControl, EndingEventTest,
                         ::testing::Values(CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return info.param == CTRL_CLOSE_EVENT    ? "Close"
                                    : info.param == CTRL_LOGOFF_EVENT ? "LogOff"
                                                                      : "ShutDown";
                         });

TEST(Win32ConsoleControl, AnEndingEventWaitsNoLongerThanItsBound) {
    ConsoleControl control;
    // Nothing ends the command: the handler gives up after its bound (or the test
    // program would hang here).
    EXPECT_EQ(Deliver(control, CTRL_CLOSE_EVENT, 50).get(), TRUE);
    EXPECT_TRUE(control.Request().Requested());
}

TEST(Win32ConsoleControl, AClosedWindowAfterCtrlCStillWaitsForTheCommand) {
    ConsoleControl control;
    EXPECT_EQ(control.OnEvent(CTRL_C_EVENT), TRUE);
    EXPECT_EQ(control.StopSignal(), SIGINT);
    EXPECT_EQ(control.OnEvent(CTRL_BREAK_EVENT), FALSE) << "a second one goes to the system, which ends the program";

    std::future<BOOL> handler = Deliver(control, CTRL_CLOSE_EVENT);
    EXPECT_EQ(handler.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    control.CommandEnded();
    EXPECT_EQ(handler.get(), TRUE);
    EXPECT_EQ(control.StopSignal(), SIGINT) << "the first request names the stop";
}

TEST(Win32ConsoleControl, AnEndingEventAfterTheCommandEndedReturnsAtOnce) {
    ConsoleControl control;
    control.CommandEnded();
    // Without a bound: a handler that missed the end would hang the test program.
    EXPECT_EQ(Deliver(control, CTRL_SHUTDOWN_EVENT, INFINITE).get(), TRUE);
}

}  // namespace
}  // namespace qv::cli
