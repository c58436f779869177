// A flood of lines nobody asked for (a hundred a second) from the emulated
// instrument, over a real pseudo-terminal with the real timers: the poll cycle
// goes on with its queries, and a press of "Local/Remote" during the flood
// reaches the instrument and shows in the window. The bounds are generous, not
// measurements.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "console/MainUnit.h"
#include "support/emulator_process.h"
#include "support/pump_until.h"
#include "support/real_link_context.h"

namespace qv::test {
namespace {

#ifdef QV_EMULATOR_PATH

using ::testing::IsEmpty;

struct FloodCase {
    const char* name;
    const char* line;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class UnaskedLinesE2E : public ::testing::TestWithParam<FloodCase> {
protected:
    std::size_t Count(const std::string& text) {
        const auto texts = emu.ReceivedTexts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
    std::string Mode() {
        for (const std::string& line : emu.Control("state"))
            if (line.rfind("mode ", 0) == 0) return line.substr(5);
        return std::string();
    }

    EmulatorProcess emu{{"--model", "QVM-D", "--stabilise-ms", "0"}};
    RealLinkContext<EventLoopHost> real;
};

TEST_P(UnaskedLinesE2E, NeitherStopThePollCycleNorLoseAPress) {
    ASSERT_TRUE(emu.Running());
    std::ofstream(real.dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emu.LinkPath() << "\n";
    TMainForm form(real.context);
    form.FormShow();
    ASSERT_TRUE(form.Driver->DeviceValid);
    form.RemoteBitBtn->click();
    ASSERT_TRUE(PumpUntil([&] { return form.Driver->RemoteMode && Count("UC?") > 0; })) << "polling in remote mode";

    emu.Control(std::string("flood 100 ") + GetParam().line);
    emu.ClearReceived();
    EXPECT_TRUE(PumpUntil([&] { return Count("UC?") >= 3 && Count("UT") >= 3; }, std::chrono::seconds(20)))
        << "the routine queries go on through the flood";

    form.RemoteBitBtn->click();
    EXPECT_TRUE(PumpUntil([&] { return Count("ML") == 1; }, std::chrono::seconds(20)))
        << "the press reaches the instrument";
    EXPECT_TRUE(PumpUntil([&] { return !form.Driver->RemoteMode; }, std::chrono::seconds(20)))
        << "and the window shows its answer";
    EXPECT_EQ(Mode(), "local");
    EXPECT_TRUE(form.Driver->DeviceValid);
    emu.Control("flood 0");

    EXPECT_THAT(real.host.messages, IsEmpty());
    EXPECT_THAT(real.dialogs.errors, IsEmpty());
    form.FormClose();
}

INSTANTIATE_TEST_SUITE_P(Lines, UnaskedLinesE2E,
                         ::testing::Values(FloodCase{"OfNoClassAsked", "XX0001"},
                                           // The instrument's own identification, which answers
                                           // none of the poll cycle's queries.
                                           FloodCase{"OfTheInstrumentsIdentification", "I:QVM-D:12:123456"}),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace qv::test
