// Fast replies in the window program: the configuration key turns them on, the
// service view says so, and a recording of four SLDs at a 1 s interval then
// writes a line every second, where the fixed waits of its 17 queries make a
// step last more than three. Time is the virtual clock's.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <fstream>
#include <string>

#include "support/main_form_fixture.h"
#include "support/scripted_instrument.h"
#include "support/scripted_settings_form.h"

namespace qv::test {
namespace {

struct KeyCase {
    const char* name;
    const char* ini;
    bool fastReplies;
    bool labelShown;  // in the window as it is laid out
};

class FastRepliesKeyTest : public MainFormFixture, public ::testing::WithParamInterface<KeyCase> {
protected:
    ScriptedSettingsForm settings{context};
};

TEST_P(FastRepliesKeyTest, TheKeyTurnsThemOnAndTheServiceViewSaysSo) {
    const KeyCase& c = GetParam();
    WriteIni(std::string("[COMPORT]\nNAME=ttyUSB0\n") + c.ini);
    CreateForm();
    form->SettingsForm = &settings;
    port.Arrive("I:QVM-Q:12:123456\r\n");
    form->FormShow();

    EXPECT_EQ(form->Driver->FastReplies, c.fastReplies);
    EXPECT_EQ(form->FastRepliesLabel->isVisibleTo(form.get()), c.labelShown);
    EXPECT_EQ(form->FastRepliesLabel->text(), "Fast replies on");
    EXPECT_EQ(form->FastRepliesLabel->parentWidget(), form->Panel2) << "in the service view's own panel";
}

INSTANTIATE_TEST_SUITE_P(
    Configuration, FastRepliesKeyTest,
    ::testing::Values(KeyCase{"Absent", "", false, false},
                      KeyCase{"AbsentInTheServiceView", "[SERVICE]\nSERVICEVIEW=1\n", false, false},
                      KeyCase{"OnInTheServiceView", "[SERVICE]\nSERVICEVIEW=1\n[SETTINGS]\nFASTREPLIES=1\n", true, true},
                      KeyCase{"OnInTheUserView", "[SETTINGS]\nFASTREPLIES=1\n", true, false},
                      KeyCase{"Off", "[SERVICE]\nSERVICEVIEW=1\n[SETTINGS]\nFASTREPLIES=0\n", false, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

class FastRepliesRecordingTest : public MainFormFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Records for the given time at a 1 s interval against a four-SLD instrument
    // that answers every query after 5 ms. The recording timer's tick that falls
    // within a step comes once the step is over. Returns the lines written.
    std::size_t RecordFor(std::int64_t ms) {
        CreateForm();
        instrument.remote = true;
        instrument.Attach(port);
        form->Driver->FastReplies = GetParam();
        form->Driver->Open("ttyUSB0");
        EXPECT_TRUE(form->Driver->DeviceValid);
        EXPECT_EQ(form->Driver->ChannelCount, 4);
        form->Driver->RemoteMode = true;
        form->Edit1->setText("1");
        form->CheckBox1->setChecked(true);

        std::int64_t due = clock.MonotonicMs();
        const std::int64_t end = due + ms;
        while (due < end) {
            clock.Advance(std::max<std::int64_t>(0, due - clock.MonotonicMs()));
            form->Timer3Timer();
            due = std::max(due + 1000, clock.MonotonicMs());
        }
        std::ifstream in(context.files.recordFile, std::ios::binary);
        std::size_t lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }

    ScriptedInstrument instrument{clock, 4, true};
};

TEST_P(FastRepliesRecordingTest, FourSldsAtOneSecondGiveALineEverySecondOnlyWithFastReplies) {
    const bool fast = GetParam();
    const std::size_t lines = RecordFor(20000);
    if (fast) {
        EXPECT_EQ(lines, 20u) << "one line per second";
        EXPECT_TRUE(form->AchievedIntervalLabel->isHidden()) << form->AchievedIntervalLabel->text().toStdString();
        EXPECT_FALSE(port.Waits().empty()) << "the exchanges waited in the port's own wait";
    } else {
        EXPECT_EQ(lines, 7u) << "a step of 16 x 200 ms + 50 ms";
        EXPECT_TRUE(form->AchievedIntervalLabel->isVisibleTo(form->Panel3));
        EXPECT_EQ(form->AchievedIntervalLabel->text(), "every 3.2 s");
        EXPECT_TRUE(port.Waits().empty()) << "every fixed wait waited out";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FastRepliesRecordingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FastReplies" : "FixedWaits");
                         });

}  // namespace
}  // namespace qv::test
