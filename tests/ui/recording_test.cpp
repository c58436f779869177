// Parameter recording: the interval edit, the check box and the recording step
// that borrows the link from the poll cycle.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "recording/record_line.h"
#include "platform/formatting.h"
#include "platform/ini_file.h"
#include "platform/posix_serial_port.h"
#include "support/emulator_process.h"
#include "support/real_link_context.h"
#include "support/main_form_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class RecordingTest : public MainFormFixture {
protected:
    void SetUp() override { CreateForm(); }

    // Opens the fake port on an identified instrument under remote control.
    void Identify(const std::string& identification = "I:QVM-D:12:123456\r\n") {
        port.Arrive(identification);
        form->Driver->Open("ttyUSB0");
        ASSERT_TRUE(form->Driver->DeviceValid);
        form->Driver->RemoteMode = true;
        port.ClearWritten();
        clock.ClearSleeps();
    }

    // The instrument's answers to one recording step of two SLDs, each after 20 ms.
    void ExpectStepOfTwoSlds(const std::string& temperatureReply = "UT1977\r\n") {
        for (const char* q : {"UM11", "UM15", "UM16", "UM17", "UM21", "UM25", "UM26", "UM27"})
            port.Expect(q, std::string(q) + "0019\r\n", 20);
        port.Expect("UT", temperatureReply, 20);
    }

    std::filesystem::path RecordFile() const { return dir.path / kRecordFileName; }
    std::string RecordText() const {
        std::ifstream in(RecordFile(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void TypeInterval(const char* text) { form->Edit1->setText(QString::fromLatin1(text)); }
};

// --- the interval -----------------------------------------------------------

struct IntervalCase {
    const char* name;
    const char* typed;
    const char* shown;  // the edit's text afterwards
    int intervalMs;     // Timer3's interval afterwards
};

class IntervalTest : public RecordingTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalTest, NumbersOfAtLeastZeroAreTakenOthersPutTheCurrentIntervalBack) {
    const IntervalCase& c = GetParam();
    TypeInterval("7");
    ASSERT_EQ(form->Timer3->interval(), 7000);

    TypeInterval(c.typed);

    EXPECT_EQ(form->Edit1->text().toStdString(), c.shown);
    EXPECT_EQ(form->Timer3->interval(), c.intervalMs);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IntervalTest,
    ::testing::Values(IntervalCase{"Whole", "2", "2", 2000}, IntervalCase{"Zero", "0", "0", 0},
                      IntervalCase{"Letters", "abc", "7", 7000}, IntervalCase{"Empty", "", "7", 7000},
                      IntervalCase{"MinusSign", "-", "7", 7000}, IntervalCase{"Negative", "-3", "7", 7000},
                      IntervalCase{"Fraction", "1.5", "7", 7000},
                      IntervalCase{"TooLongForTheTimer", "3000000", "7", 7000},
                      IntervalCase{"LongestTheTimerHolds", "2147483", "2147483", 2147483000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingTest, RecordingIsOffAtStartWithOneSecond) {
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(form->Timer3->interval(), 1000);
    EXPECT_EQ(form->Edit1->text(), "1");
    EXPECT_TRUE(form->Edit1->isEnabled());
}

TEST_F(RecordingTest, TickingRunsTheTimerAndLocksTheEditUntickingUndoesBoth) {
    TypeInterval("2");
    form->CheckBox1->setChecked(true);
    EXPECT_TRUE(form->Timer3->isActive());
    EXPECT_EQ(form->Timer3->interval(), 2000);
    EXPECT_FALSE(form->Edit1->isEnabled());

    form->CheckBox1->setChecked(false);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_TRUE(form->Edit1->isEnabled());
}

TEST_F(RecordingTest, IntervalZeroIsAcceptedButNeverFires) {
    TypeInterval("0");
    form->CheckBox1->setChecked(true);
    EXPECT_FALSE(form->Timer3->isActive()) << "a 0 ms QTimer would fire all the time";
    EXPECT_FALSE(form->Edit1->isEnabled());

    // The program may still set the text (the window state is restored through it).
    TypeInterval("3");
    EXPECT_TRUE(form->Timer3->isActive());
    EXPECT_EQ(form->Timer3->interval(), 3000);
}

// --- the step ---------------------------------------------------------------

TEST_F(RecordingTest, StepAsksForEveryValueAppendsOneLineAndRestartsThePollCycle) {
    Identify();
    ExpectStepOfTwoSlds();
    const std::string time = DateTimeToStr(clock.Now(), context.locale);

    form->Timer3Timer();

    EXPECT_THAT(port.WrittenLines(),
                ElementsAre("UM11", "UM15", "UM16", "UM17", "UM21", "UM25", "UM26", "UM27", "UT"));
    EXPECT_THAT(port.Mismatches(), IsEmpty());
    EXPECT_EQ(RecordText(), time + ";0.25;0025;0.25;002.5;0.25;0025;0.25;002.5;11.9;25;\r\n");
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_THAT(dialogs.errors, IsEmpty());

    ExpectStepOfTwoSlds("UT1A78\r\n");
    form->Timer3Timer();
    const std::string text = RecordText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_THAT(text, ::testing::EndsWith(";12.0;26;\r\n"));
}

// Lines the instrument sends unasked, like answers to other queries of the step,
// arriving before each answer: every query is answered in time, so the step
// writes its line and shows no pause.
TEST_F(RecordingTest, UnaskedLinesBeforeEachAnswerCostTheStepNothing) {
    Identify();
    port.SetResponder([](const std::string& line) -> FakeSerialPort::Reply {
        const std::string answer = line == "UT" ? "UT1977\r\n" : line + "0019\r\n";
        return {"US6F\r\nUM260123\r\n" + answer, 20};
    });
    const std::string time = DateTimeToStr(clock.Now(), context.locale);

    form->Timer3Timer();

    EXPECT_EQ(RecordText(), time + ";0.25;0025;0.25;002.5;0.25;0025;0.25;002.5;11.9;25;\r\n");
    EXPECT_TRUE(form->RecordingPausedLabel->isHidden()) << form->RecordingPausedLabel->text().toStdString();
    EXPECT_TRUE(form->Driver->DeviceValid);
}

TEST_F(RecordingTest, StepStopsThePollCycleWhileItAsks) {
    Identify();
    std::vector<bool> pollActive;
    port.SetResponder([&](const std::string& line) -> FakeSerialPort::Reply {
        pollActive.push_back(form->Timer1->isActive());
        if (line == "UT") return {"UT1977\r\n", 0};
        return {line + "0001\r\n", 0};
    });

    form->Timer3Timer();

    EXPECT_EQ(pollActive.size(), 9u);
    EXPECT_THAT(pollActive, ::testing::Each(false));
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(RecordingTest, StepAbandonsTheReplyThePollCycleAwaits) {
    Identify();
    form->AwaitingReply = true;
    form->ReplyBuffer = "UC1";
    form->ReplyWaitTicks = 60;
    clock.Advance(700);  // the wait takes the time of the record into the next second
    port.Arrive("24");                             // more of the awaited reply
    port.Arrive(clock.ElapsedMs() + 300, "\r\n");  // and its end, within the wait
    ExpectStepOfTwoSlds();
    const std::string time = DateTimeToStr(IncMilliSecond(clock.Now(), 500), context.locale);

    form->Timer3Timer();

    ASSERT_FALSE(clock.Sleeps().empty());
    EXPECT_EQ(clock.Sleeps().front(), 500);
    EXPECT_FALSE(form->AwaitingReply);
    EXPECT_THAT(form->ReplyBuffer, IsEmpty());
    EXPECT_EQ(form->ReplyWaitTicks, 0);
    EXPECT_EQ(port.WrittenLines().front(), "UM11");
    EXPECT_EQ(RecordText(), time + ";0.25;0025;0.25;002.5;0.25;0025;0.25;002.5;11.9;25;\r\n");
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(RecordingTest, LostDeviceWritesNothingAndLeavesThePollCycleRunning) {
    Identify();
    form->Driver->DeviceValid = false;
    form->AwaitingReply = true;

    form->Timer3Timer();

    EXPECT_THAT(port.WrittenLines(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(RecordFile()));
    EXPECT_FALSE(form->AwaitingReply);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_THAT(dialogs.errors, IsEmpty());
}

// --- an instrument that does not answer the step's queries --------------------

// A step whose query is not answered as asked writes no line: the model still
// holds the values of the step before, which the line would repeat under a new
// time. The window says so beside the interval, once, without a box, and
// the poll cycle goes on.
struct UnansweredStepCase {
    const char* name;
    const char* query;  // the query not answered as asked
    FakeSerialPort::Reply reply;
    const char* notice;
};

void PrintTo(const UnansweredStepCase& c, std::ostream* os) { *os << c.name; }

class UnansweredStepTest : public RecordingTest, public ::testing::WithParamInterface<UnansweredStepCase> {};

TEST_P(UnansweredStepTest, WritesNoLineAndShowsThePauseBesideTheInterval) {
    const UnansweredStepCase& c = GetParam();
    Identify();
    form->CheckBox1->setChecked(true);
    port.SetResponder([&](const std::string& line) -> FakeSerialPort::Reply {
        if (line == c.query) return c.reply;
        if (line == "UT") return {"UT1977\r\n", 20};
        return {line + "0019\r\n", 20};
    });

    form->Timer3Timer();

    EXPECT_FALSE(std::filesystem::exists(RecordFile()));
    EXPECT_EQ(port.WrittenLines().back(), c.query) << "nothing more is asked in the step";
    EXPECT_FALSE(form->RecordingPausedLabel->isHidden());
    EXPECT_EQ(form->RecordingPausedLabel->text().toStdString(), c.notice);
    EXPECT_THAT(form->RecordingPausedLabel->toolTip().toStdString(), HasSubstr("Lines go on by themselves"));
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_THAT(dialogs.messages, IsEmpty());
    EXPECT_TRUE(form->Timer1->isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UnansweredStepTest,
    ::testing::Values(
        UnansweredStepCase{"LocalControl", "UM11", {"!\r\n", 20}, "Recording paused: not under remote control"},
        UnansweredStepCase{"AnotherRowOnly", "UM16", {"UM150123\r\n", 20}, "Recording paused: no reply"},
        UnansweredStepCase{"ValueNotANumber", "UM25", {"UM25ZZZZ\r\n", 20}, "Recording paused: no valid reply"},
        UnansweredStepCase{"TemperatureNotANumber", "UT", {"UTZZ77\r\n", 20}, "Recording paused: no valid reply"},
        UnansweredStepCase{"NoReply", "UM21", {"", 0}, "Recording paused: no reply"}),
    [](const auto& info) { return std::string(info.param.name); });

// Put under local control at its front panel between two steps: the steps that
// follow write nothing, the notice stays as it is, and lines go on by themselves,
// with the values of their own step, once the instrument answers again.
TEST_F(RecordingTest, UnderLocalControlStepsPauseUntilTheInstrumentAnswersAgain) {
    Identify();
    form->CheckBox1->setChecked(true);
    ExpectStepOfTwoSlds();
    form->Timer3Timer();
    const std::string first = RecordText();
    ASSERT_EQ(std::count(first.begin(), first.end(), '\n'), 1);
    EXPECT_TRUE(form->RecordingPausedLabel->isHidden());

    port.SetResponder([](const std::string&) -> FakeSerialPort::Reply { return {"!\r\n", 20}; });
    port.ClearWritten();
    for (int step = 0; step < 3; ++step) form->Timer3Timer();

    EXPECT_THAT(port.WrittenLines(), ElementsAre("UM11", "UM11", "UM11")) << "each step ends at its refused query";
    const std::string paused = RecordText();
    EXPECT_EQ(paused, first) << "no line while the queries are refused";
    EXPECT_FALSE(form->RecordingPausedLabel->isHidden());
    EXPECT_TRUE(form->AchievedIntervalLabel->isHidden()) << "the notice takes its place";
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_THAT(dialogs.messages, IsEmpty());

    port.SetResponder(nullptr);
    ExpectStepOfTwoSlds("UT1A78\r\n");
    form->Timer3Timer();

    const std::string text = RecordText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_THAT(text, ::testing::EndsWith(";12.0;26;\r\n")) << "the values of the step that read them";
    EXPECT_TRUE(form->RecordingPausedLabel->isHidden());
}

TEST_F(RecordingTest, UntickingTakesThePauseNoticeAway) {
    Identify();
    form->CheckBox1->setChecked(true);
    port.Expect("UM11", "!\r\n", 20);
    form->Timer3Timer();
    ASSERT_FALSE(form->RecordingPausedLabel->isHidden());

    form->CheckBox1->setChecked(false);

    EXPECT_TRUE(form->RecordingPausedLabel->isHidden());
}

// The tests run as root, who writes past permission bits: a folder that is a
// plain file and a folder where the file should be fail for everyone.
TEST_F(RecordingTest, RecordFileThatCannotBeOpenedIsReportedAndThePollCycleGoesOn) {
    Identify();
    std::ofstream(dir.path / "plain") << "x";
    context.files.recordFile = (dir.path / "plain" / kRecordFileName).string();
    ExpectStepOfTwoSlds();

    form->Timer3Timer();

    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_THAT(dialogs.errors[0], HasSubstr(std::strerror(ENOTDIR)));
    EXPECT_THAT(dialogs.errors[0], HasSubstr(kRecordFileName));
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(RecordingTest, LockedRecordFileKeepsItsLinesAndTheBoxesDoNotPileUp) {
    Identify();
    std::ofstream(RecordFile(), std::ios::binary) << "earlier;\r\n";
    const int other = ::open(RecordFile().c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    ExpectStepOfTwoSlds();
    // While the error box is open the next interval comes, and the poll cycle runs.
    bool pollRunsDuringTheBox = false;
    dialogs.onBox = [&] {
        pollRunsDuringTheBox = form->Timer1->isActive();
        form->Timer3Timer();
    };

    form->Timer3Timer();
    ::close(other);

    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_THAT(dialogs.errors[0], HasSubstr(std::strerror(EWOULDBLOCK)));
    EXPECT_EQ(port.WrittenLines().size(), 9u) << "no second step inside the first one's box";
    EXPECT_TRUE(pollRunsDuringTheBox);
    EXPECT_EQ(RecordText(), "earlier;\r\n");
}

TEST_F(RecordingTest, NoStepInsideAPollTickOrABlockingStep) {
    Identify();
    form->TickRunning = true;
    form->Timer3Timer();
    form->TickRunning = false;

    form->Timer1->stop();  // as the self-test, the serial entry and the port selection do
    form->Timer3Timer();

    EXPECT_THAT(port.WrittenLines(), IsEmpty());
    EXPECT_FALSE(form->Timer1->isActive()) << "only the step that stopped the poll cycle starts it";
    EXPECT_FALSE(std::filesystem::exists(RecordFile()));
}

// --- a close request during a step -----------------------------------------

// The close box (or the "Close" button) and a termination signal, the two ways a
// close request reaches the window.
struct CloseDuringStepCase {
    const char* name;
    std::size_t inFlight;  // the request comes while the step's nth command is answered
    void (*request)(TMainForm&);
};

void PrintTo(const CloseDuringStepCase& c, std::ostream* os) { *os << c.name; }

class CloseDuringStepTest : public RecordingTest, public ::testing::WithParamInterface<CloseDuringStepCase> {};

TEST_P(CloseDuringStepTest, StepEndsAfterTheExchangeInFlightWithoutALineAndTheWindowClosesTheNormalWay) {
    const CloseDuringStepCase& c = GetParam();
    Identify();
    port.SetResponder([](const std::string& line) -> FakeSerialPort::Reply {
        if (line == "UT") return {"UT1977\r\n", 20};
        return {line + "0019\r\n", 20};
    });
    bool requested = false;
    host.onProcessMessages = [&] {
        if (requested || port.WrittenLines().size() != c.inFlight) return;
        requested = true;
        c.request(*form);
    };

    form->Timer3Timer();

    ASSERT_TRUE(requested);
    std::vector<std::string> expected = {"UM11", "UM15", "UM16", "UM17", "UM21", "UM25", "UM26", "UM27", "UT"};
    expected.resize(c.inFlight);
    expected.push_back("ML");
    EXPECT_THAT(port.WrittenLines(), ElementsAreArray(expected)) << "nothing after the exchange in flight but ML";
    EXPECT_FALSE(std::filesystem::exists(RecordFile())) << "no line of values the step did not read";
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->CloseHeld);
    EXPECT_TRUE(IniFile((dir.path / "quorvantidel.ini").string()).ValueExists("MainForm", "Top"))
        << "the window state is saved";
    EXPECT_THAT(dialogs.messages, IsEmpty());
    EXPECT_THAT(dialogs.errors, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CloseDuringStepTest,
    ::testing::Values(
        CloseDuringStepCase{"CloseBoxAtTheFirstValue", 1, [](TMainForm& f) { f.close(); }},
        CloseDuringStepCase{"SignalAtTheSecondValue", 2, [](TMainForm& f) { f.TerminationRequested(); }},
        // Every value was asked for, but the step was cut all the same: no line.
        CloseDuringStepCase{"CloseBoxAtTheLastValue", 9, [](TMainForm& f) { f.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingTest, CloseRequestOutsideAStepClosesAtOnceAndTheNextStepRecordsAgain) {
    Identify();
    ExpectStepOfTwoSlds();
    form->Timer3Timer();
    ASSERT_EQ(port.WrittenLines().size(), 9u);

    // A stop left from an earlier step must not cut the next one short.
    form->RecordingStop.Request();
    ExpectStepOfTwoSlds();
    form->Timer3Timer();
    EXPECT_EQ(port.WrittenLines().size(), 18u);
    const std::string text = RecordText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);

    port.ClearWritten();
    EXPECT_TRUE(form->close());
    EXPECT_THAT(port.WrittenLines(), ElementsAre("ML"));
}

// --- against the emulated instrument ----------------------------------------

std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A record line of one SLD, with values an instrument can report.
void ExpectPlausibleLineOfOneSld(const std::string& line) {
    SCOPED_TRACE(line);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << "lines end in CR LF";
    const QStringList f = QString::fromStdString(line.substr(0, line.size() - 1)).split(';');
    ASSERT_EQ(f.size(), 8) << "7 fields, each followed by ';'";
    EXPECT_TRUE(f[7].isEmpty());
    auto matches = [](const QString& text, const char* pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(text).hasMatch();
    };
    EXPECT_TRUE(matches(f[0], R"(\d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)?)")) << "time " << f[0].toStdString();
    EXPECT_TRUE(matches(f[1], R"(-?\d\.\d\d)")) << "I_TEC " << f[1].toStdString();
    EXPECT_LE(std::abs(f[1].toDouble()), 2.56);
    EXPECT_TRUE(matches(f[2], R"(\d{4,5})")) << "T_REAL " << f[2].toStdString();
    EXPECT_GE(f[2].toInt(), 9000);
    EXPECT_LE(f[2].toInt(), 13000);
    EXPECT_TRUE(matches(f[3], R"(\d+\.\d\d)")) << "I_REAL " << f[3].toStdString();
    EXPECT_TRUE(matches(f[4], R"(\d{3,}\.\d)")) << "IPD_REAL " << f[4].toStdString();
    EXPECT_TRUE(matches(f[5], R"(\d+\.\d)")) << "power " << f[5].toStdString();
    EXPECT_LE(f[5].toDouble(), 25.0) << "the power limit";
    EXPECT_EQ(f[6], "25") << "the emulator's housing temperature";
}

TEST(RecordingEmulatorTest, TickedBoxWritesOneLinePerIntervalWhileThePollCycleGoesOn) {
#ifndef QV_EMULATOR_PATH
    GTEST_SKIP() << "no emulator in this build";
#else
    EmulatorProcess emulator({"--model", "QVM-S", "--remote", "--stabilise-ms", "0"});
    ASSERT_TRUE(emulator.Running());
    RealLinkContext<EventLoopHost> real;
    auto& dir = real.dir;
    auto& host = real.host;
    auto& dialogs = real.dialogs;
    auto& context = real.context;
    std::ofstream(dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emulator.LinkPath() << "\n";
    TMainForm form(context);
    form.FormShow();
    ASSERT_TRUE(form.Driver->DeviceValid) << (host.messages.empty() ? "" : host.messages.back());
    const auto recordFile = dir.path / kRecordFileName;
    // Under remote control the poll cycle has routine queries to send.
    form.RemoteBitBtnClick();
    ASSERT_TRUE(EmulatorProcess::WaitFor([&] {
        QCoreApplication::processEvents();
        return form.Driver->RemoteMode;
    }));

    form.CheckBox1->setChecked(true);
    ASSERT_TRUE(EmulatorProcess::WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return Lines(recordFile).size() >= 4;
        },
        std::chrono::seconds(30)));
    form.CheckBox1->setChecked(false);

    const auto lines = Lines(recordFile);
    for (const std::string& line : lines) ExpectPlausibleLineOfOneSld(line);
    EXPECT_THAT(dialogs.errors, IsEmpty());
    EXPECT_TRUE(form.Timer1->isActive());

    // One line per step, each step beginning with "UM11" "UM15" (the poll cycle
    // never asks for row 5 right after row 1).
    const auto texts = emulator.ReceivedTexts();
    std::size_t steps = 0;
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) steps += texts[i] == "UM11" && texts[i + 1] == "UM15";
    EXPECT_EQ(lines.size(), steps);

    // Between the steps the poll cycle had the link: its routine queries went on.
    const auto firstStep = std::find(texts.begin(), texts.end(), "UM11");
    ASSERT_NE(firstStep, texts.end());
    EXPECT_THAT(std::vector<std::string>(firstStep, firstStep + 5), ElementsAre("UM11", "UM15", "UM16", "UM17", "UT"));
    EXPECT_NE(std::find(firstStep, texts.end(), "UC?"), texts.end());
    form.Driver->Close();
#endif
}

// Put under local control at its front panel while the window records, the
// instrument refuses the step's queries: no line of old values under new times,
// the notice beside the interval instead, and lines again, with the values
// read then, once another program has taken it back under remote control.
TEST(RecordingEmulatorTest, LocalControlAtTheFrontPanelPausesTheRecordingUntilItAnswersAgain) {
#ifndef QV_EMULATOR_PATH
    GTEST_SKIP() << "no emulator in this build";
#else
    EmulatorProcess emulator({"--model", "QVM-S", "--remote", "--stabilise-ms", "0"});
    ASSERT_TRUE(emulator.Running());
    RealLinkContext<EventLoopHost> real;
    std::ofstream(real.dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emulator.LinkPath() << "\n";
    TMainForm form(real.context);
    form.FormShow();
    ASSERT_TRUE(form.Driver->DeviceValid);
    const auto recordFile = real.dir.path / kRecordFileName;
    auto pumpUntil = [](const std::function<bool()>& condition, std::chrono::milliseconds bound) {
        return EmulatorProcess::WaitFor(
            [&] {
                QCoreApplication::processEvents();
                return condition();
            },
            bound);
    };
    form.CheckBox1->setChecked(true);
    ASSERT_TRUE(pumpUntil([&] { return !Lines(recordFile).empty(); }, std::chrono::seconds(10)));

    emulator.Control("switches 01");
    emulator.Control("temperature 30");
    ASSERT_TRUE(pumpUntil([&] { return !form.RecordingPausedLabel->isHidden(); }, std::chrono::seconds(10)));
    const auto atPause = Lines(recordFile);
    pumpUntil([] { return false; }, std::chrono::milliseconds(3500));  // three more steps

    EXPECT_EQ(Lines(recordFile), atPause) << "no line while the instrument refuses";
    for (const std::string& line : atPause) EXPECT_THAT(line, ::testing::EndsWith(";25;\r"));
    EXPECT_EQ(form.RecordingPausedLabel->text().toStdString(), "Recording paused: not under remote control");
    EXPECT_THAT(real.dialogs.errors, IsEmpty());
    EXPECT_THAT(real.dialogs.messages, IsEmpty());

    emulator.Control("switches A1");
    emulator.Control("mode remote");
    ASSERT_TRUE(pumpUntil([&] { return Lines(recordFile).size() > atPause.size(); }, std::chrono::seconds(10)));
    const auto after = Lines(recordFile);
    EXPECT_THAT(after.back(), ::testing::EndsWith(";30;\r")) << "the temperature read in that step";
    EXPECT_TRUE(form.RecordingPausedLabel->isHidden());
    form.CheckBox1->setChecked(false);
    form.Driver->Close();
#endif
}

// A close request as a step begins, with the instrument answering or silent: the
// step's first exchange ends (a silent instrument after the query's waits), and
// then only "ML" reaches the instrument.
struct CloseAgainstEmulatorCase {
    const char* name;
    bool silent;
};

void PrintTo(const CloseAgainstEmulatorCase& c, std::ostream* os) { *os << c.name; }

class RecordingCloseEmulatorTest : public ::testing::TestWithParam<CloseAgainstEmulatorCase> {};

TEST_P(RecordingCloseEmulatorTest, StepStopsAndNothingFollowsML) {
#ifndef QV_EMULATOR_PATH
    GTEST_SKIP() << "no emulator in this build";
#else
    EmulatorProcess emulator({"--model", "QVM-S", "--remote", "--stabilise-ms", "0"});
    ASSERT_TRUE(emulator.Running());
    RealLinkContext<RecordingHost> real;
    std::ofstream(real.dir.path / "quorvantidel.ini") << "[COMPORT]\nNAME=" << emulator.LinkPath() << "\n";
    TMainForm form(real.context);
    bool requested = false;
    real.host.onProcessMessages = [&] {
        QCoreApplication::processEvents();
        if (requested || !form.RecordingStepRunning) return;
        requested = true;
        form.close();
    };
    form.show();
    ASSERT_TRUE(form.Driver->DeviceValid);
    if (GetParam().silent) emulator.Control("silent on");
    emulator.ClearReceived();

    form.CheckBox1->setChecked(true);
    ASSERT_TRUE(EmulatorProcess::WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return !form.isVisible();
        },
        std::chrono::seconds(30)));

    EXPECT_TRUE(requested);
    const auto texts = emulator.ReceivedTexts();
    const auto step = std::find(texts.begin(), texts.end(), "UM11");
    ASSERT_NE(step, texts.end());
    EXPECT_THAT(std::vector<std::string>(step, texts.end()), ElementsAre("UM11", "ML"));
    EXPECT_FALSE(std::filesystem::exists(real.dir.path / kRecordFileName));
    EXPECT_TRUE(IniFile((real.dir.path / "quorvantidel.ini").string()).ValueExists("MainForm", "Top"));
    EXPECT_THAT(real.dialogs.errors, IsEmpty());
    // The poll cycle is over too: the instrument hears nothing more.
    EmulatorProcess::WaitFor(
        [] {
            QCoreApplication::processEvents();
            return false;
        },
        std::chrono::milliseconds(300));
    EXPECT_EQ(emulator.ReceivedTexts(), texts);
#endif
}

INSTANTIATE_TEST_SUITE_P(Instruments, RecordingCloseEmulatorTest,
                         ::testing::Values(CloseAgainstEmulatorCase{"Answering", false},
                                           CloseAgainstEmulatorCase{"Silent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
