// Replies that come after the poll cycle has given them up, from the emulated
// instrument over a real pseudo-terminal, with the real timers running: the late
// bytes must not be taken for the identification, and once the line is sound
// again the routine queries come back.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QPushButton>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "console/MainUnit.h"
#include "support/emulator_process.h"
#include "support/real_link_context.h"
#include "support/pump_until.h"

namespace qv::test {
namespace {

struct LineFaultCase {
    const char* name;
    const char* fault;  // emulator control command that makes replies late
    const char* sound;  // and the one that ends it
};

class LateReplyEndToEnd : public ::testing::TestWithParam<LineFaultCase> {};

TEST_P(LateReplyEndToEnd, IsNotTakenForTheIdentificationAndPollingComesBack) {
    const LineFaultCase& c = GetParam();
    EmulatorProcess emu({"--model", "QVM-Q"});
    ASSERT_TRUE(emu.Running());
    RealLinkContext<EventLoopHost> real;
    std::ofstream(real.dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emu.LinkPath() << "\n";
    TMainForm form(real.context);
    form.FormShow();
    ASSERT_TRUE(form.Driver->DeviceValid);
    form.RemoteBitBtn->click();
    ASSERT_TRUE(PumpUntil([&] { return form.Driver->RemoteMode && emu.WaitForReceived("UT", {}); },
                          std::chrono::seconds(15)))
        << "the routine queries run";

    emu.Control(c.fault);
    ASSERT_TRUE(PumpUntil([&] { return !form.Driver->DeviceValid; }, std::chrono::seconds(15)))
        << "a reply times out";
    // The late bytes come while the fault lasts and the identification asks again.
    PumpUntil([] { return false; }, std::chrono::seconds(3));
    emu.Control(c.sound);

    emu.Control("temperature 31");
    EXPECT_TRUE(PumpUntil([&] { return form.Driver->DeviceValid && form.Driver->Temperature == 31; },
                          std::chrono::seconds(30)))
        << "a routine query comes back after the fault";
    EXPECT_THAT(real.host.messages, ::testing::IsEmpty()) << "no Unsupported device";
    EXPECT_TRUE(form.Driver->RemoteMode) << "the instrument is still under remote control";
    EXPECT_TRUE(real.dialogs.errors.empty()) << real.dialogs.errors.front();
    form.FormClose();
}

INSTANTIATE_TEST_SUITE_P(Faults, LateReplyEndToEnd,
                         ::testing::Values(LineFaultCase{"Delay", "delay 3000", "delay 0"},
                                           LineFaultCase{"SplitWithLongGaps", "split 1 250", "split 0 0"}),
                         [](const ::testing::TestParamInfo<LineFaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qv::test
