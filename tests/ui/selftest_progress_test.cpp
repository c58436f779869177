// The self-test window while a run goes on: the step that runs, the bar over the
// steps, and Cancel, against a scripted two-SLD instrument on the virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <set>

#include "platform/fakes/fake_port_lister.h"
#include "selftest/SelfTestUnit.h"
#include "support/fake_dialogs.h"
#include "support/selftest_fixture.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the self-test window against a scripted instrument and checks what a user would see during
// a run. The fixture connects the instrument to the form, and a hook on the host's message
// processing samples the window into a shared list while the run is going on. The tests set up the
// instrument, install the hook, press the start button, and then judge the samples, the report,
// the dialogs and the commands written to the port. The hook must be in place before the start,
// because Button1Click returns only when the run is over.
class SelfTestProgressWindowTest : public SelfTestFixture {
protected:
    SelfTestProgressWindowTest() : context{port, clock, host, dialogs, BesideProgram(dir.path.string() + "/quorvantidel"), Locale{}, portList} {
        form = std::make_unique<TSelfTestForm>(context);
        form->show();
    }

    // A two-SLD instrument under local control, SLD 2 enabled at the front panel,
    // whose channels settle at once.
    ScriptedInstrument& ConnectInstrument() {
        auto& i = Connect(2, true, false);
        i.thermal = {ScriptedInstrument::StableAfter(0), ScriptedInstrument::StableAfter(0)};
        i.SetEnableSwitch(2, true);
        form->Driver = &driver;
        return i;
    }

    // What the window shows at each exchange.
    struct Seen {
        std::string step;
        int bar;
        bool panel;
        bool cancel;
    };
    // The snapshot is taken before the callback runs, so a click made there shows up in the next
    // sample at the earliest. The callback's count starts at 1: exchange 15 is seen[14]. Calling
    // this again replaces the earlier hook and its callback.
    void Watch(std::function<void(int exchange)> also = nullptr) {
        host.onProcessMessages = [this, also] {
            seen.push_back({form->StepLabel->text().toStdString(), form->ProgressBar->value(),
                            form->ProgressPanel->isVisible(), form->CancelButton->isEnabled()});
            if (also) also(static_cast<int>(seen.size()));
        };
    }
    // Only adjacent repeats are merged: A, A, B, A gives A, B, A. A step that came back would
    // therefore show up as an extra entry.
    std::vector<std::string> StepsSeen() const {
        std::vector<std::string> steps;
        for (const Seen& s : seen)
            if (steps.empty() || steps.back() != s.step) steps.push_back(s.step);
        return steps;
    }

    TempDir dir;
    FakeDialogs dialogs;
    FakePortLister portList;
    // Must stay below dir, dialogs and portList, which its initialiser uses, and above form, which
    // is built from it and destroyed before it.
    AppContext context;
    std::unique_ptr<TSelfTestForm> form;
    std::vector<Seen> seen;
};

TEST_F(SelfTestProgressWindowTest, ShowsEachStepAndABarThatOnlyMovesOnWhileTheRunGoesOn) {
    ConnectInstrument();
    EXPECT_FALSE(form->ProgressPanel->isVisible()) << "the report alone outside a run";
    Watch();

    form->Button1Click();

    EXPECT_THAT(StepsSeen(), ElementsAre("Step 1 of 12: Identification", "Step 2 of 12: Switching the SLDs off",
                                         "Step 3 of 12: Optical unit", "Step 4 of 12: Service parameters",
                                         "Step 5 of 12: Power limit and attenuation", "Step 6 of 12: Measured values",
                                         "Step 7 of 12: Temperature of SLD 1", "Step 8 of 12: Temperature of SLD 2",
                                         "Step 9 of 12: Output of SLD 1", "Step 10 of 12: Output of SLD 2",
                                         "Step 11 of 12: Output of all SLDs",
                                         "Step 12 of 12: Putting the instrument back"));
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const Seen& s) { return s.panel; }));
    // Comparing with < lets the bar stand still: 100, 100, 130 passes, while 130, 100 fails.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.bar < b.bar; }));
    EXPECT_GT(seen.back().bar, 900);
    for (const Seen& s : seen)
        EXPECT_EQ(s.cancel, s.step.find("Putting the instrument back") == std::string::npos) << s.step;
    EXPECT_FALSE(form->ProgressPanel->isVisible());
    EXPECT_EQ(dialogs.saveDialogs.size(), 1u);
}

TEST_F(SelfTestProgressWindowTest, CancelStopsAtTheNextExchangePutsTheInstrumentBackAndSaysSo) {
    auto& instrument = ConnectInstrument();
    std::size_t writtenAtCancel = 0;
    Watch([&](int exchange) {
        if (exchange != 15) return;
        form->CancelButton->click();
        // Marks where the commands sent after the click begin, so that they can be cut out below.
        writtenAtCancel = port.WrittenLines().size();
    });

    form->Button1Click();

    ASSERT_GT(writtenAtCancel, 0u);
    EXPECT_THAT(seen[14].step, ::testing::HasSubstr("Service parameters"));
    // After the exchange in flight only the putting back goes out.
    const auto written = port.WrittenLines();
    const std::vector<std::string> after(written.begin() + static_cast<std::ptrdiff_t>(writtenAtCancel), written.end());
    // US2 enables SLD 2 again after step 2 switched it off, and ML returns to local control. No
    // UA3 is sent because the run stops before UA? has read the attenuation.
    EXPECT_THAT(after, ElementsAre("UC?", "US?", "US2", "ML"));
    EXPECT_FALSE(instrument.remote);
    EXPECT_TRUE(instrument.EnableSwitch(2)) << "enabled again, as found";
    EXPECT_FALSE(instrument.EnableSwitch(1));
    EXPECT_FALSE(instrument.AnyOutputOn());
    EXPECT_THAT(dialogs.saveDialogs, IsEmpty());
    EXPECT_THAT(dialogs.errors, IsEmpty());
    const auto& lines = form->Report().Lines();
    // Guards the index below: size() is unsigned, so subtracting 2 from a shorter report would
    // wrap around.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "Self-test cancelled");
    EXPECT_EQ(seen.back().step, "Step 12 of 12: Putting the instrument back");
    EXPECT_FALSE(seen.back().cancel);
    EXPECT_EQ(form->CancelButton->text(), "Cancelling...");
    EXPECT_TRUE(form->TestFinished);
    EXPECT_FALSE(form->ProgressPanel->isVisible());

    // The next run can be cancelled again, and one that is not says nothing of it.
    seen.clear();
    // Without a callback nothing clicks Cancel this time. The old one would fire again at exchange
    // 15, since clearing the samples restarts the count.
    Watch();
    form->Button1Click();
    EXPECT_TRUE(seen.front().cancel);
    EXPECT_EQ(form->CancelButton->text(), "Cancel");
    EXPECT_NE(form->Report().Lines().back(), "Self-test cancelled");
    // Counts both runs: the cancelled one offered no save, the finished one offered one.
    EXPECT_EQ(dialogs.saveDialogs.size(), 1u);
}

}  // namespace
}  // namespace qv::test
