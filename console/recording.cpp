// Parameter recording: at the interval in Edit1, one line of measured values is
// appended to the record file. A step borrows the serial link from the poll cycle.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <climits>
#include <cmath>
#include <optional>

#include "MainUnit.h"
#include "timer_pause.h"
#include "shared_ui/guarded.h"
#include "platform/formatting.h"
#include "plot/plot_feed.h"
#include "recording/record_line.h"

namespace qv {

namespace {

// Time given to the reply of the poll cycle's command before it is abandoned.
constexpr int kAbandonWaitMs = 500;

class FlagSet {
public:
    explicit FlagSet(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagSet() { flag_ = false; }
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

private:
    bool& flag_;
};

// The interval in seconds that the text asks for, or -1 for a text that is not a
// whole number or asks for more milliseconds than a timer can count.
long long IntervalSeconds(const QString& text) {
    long long seconds = 0;
    if (!TryStrToInt(text.toStdString(), seconds)) return -1;
    if (seconds > INT_MAX / 1000) return -1;
    return seconds;
}

// Timer3 runs while the box is ticked. An interval of 0 is accepted and never
// fires; a QTimer of 0 ms would fire at every turn of the event loop, so it is
// kept stopped instead.
void ApplyRecordingTimer(TMainForm& form) {
    const bool running = form.CheckBox1->isChecked() && form.Timer3->interval() > 0;
    if (!running)
        form.Timer3->stop();
    else if (!form.Timer3->isActive())
        form.Timer3->start();
}

// The poll cycle's command is given up: what has come of its reply is dropped,
// and so is what the cycle had collected of it, so its next reply starts clean.
void AbandonOutstandingReply(TMainForm& form) {
    form.Driver->AwaitReplyLine(kAbandonWaitMs);
    form.Driver->GetLine();
    form.AwaitingReply = false;
    form.ReplyBuffer.clear();
    form.ReplyWaitTicks = 0;
}

// Nothing read when the device is lost or does not answer its identification.
std::optional<RecordReading> ReadOneLine(TMainForm& form) {
    const TimerPause pause(form, "the recording step");
    if (form.AwaitingReply) AbandonOutstandingReply(form);
    if (!form.Driver->DeviceValid) return std::nullopt;
    FlagSet exchanges(form.RecordingExchangesRunning);
    form.RecordingStop.Clear();
    const ClockReading time = form.Context.clock.Read();
    form.StepPace.StepStarted(time.monotonicMs);
    form.ShowAchievedInterval();
    RecordReading reading = ReadRecordLine(*form.Driver, time.wall, form.RecordingStop);
    // The values are the instrument's even when the file refuses them.
    if (reading.line)
        PlotRecordStep(form.Plot, *form.Driver, time);
    else
        PlotRecordingGap(form.Plot, form.Context.clock.Read());
    return reading;
}

// What the notice beside the interval says while the steps give no line.
std::string PauseText(const CheckedReply& reply) {
    switch (reply.outcome) {
    case ReplyOutcome::Refused:
        return !reply.reply.empty() && reply.reply[0] == '!' ? "Recording paused: not under remote control"
                                                             : "Recording paused: queries refused";
    case ReplyOutcome::Missing: return "Recording paused: no reply";
    default: return "Recording paused: no valid reply";
    }
}

// The step's outcome shown beside the interval: a notice while the instrument
// does not answer, gone once a line is read. A lost instrument has its own line
// in the window.
void ShowPause(TMainForm& form, const std::optional<RecordReading>& reading) {
    if (!reading) {
        if (form.Driver->LinkLost)
            form.ShowRecordingPaused(std::string(), std::string());
        else
            form.ShowRecordingPaused("Recording paused: no reply", "the instrument does not answer its identification");
    } else if (reading->line) {
        form.ShowRecordingPaused(std::string(), std::string());
    } else if (reading->Unanswered()) {
        form.ShowRecordingPaused(PauseText(reading->reply), reading->Reason());
    }
}

void RecordOneLine(TMainForm& form) {
    const std::optional<RecordReading> reading = ReadOneLine(form);
    ShowPause(form, reading);
    if (reading && reading->line) AppendRecordLine(form.Context.files.recordFile, *reading->line);
}

}  // namespace

void TMainForm::Edit1Change() {
    const long long seconds = IntervalSeconds(Edit1->text());
    if (seconds < 0) {
        // Setting the text runs this handler again, now with a valid number.
        const long long current = std::llround(Timer3->interval() / 1000.0);
        Edit1->setText(QString::number(current));
        return;
    }
    const int ms = static_cast<int>(seconds * 1000);
    if (Timer3->interval() != ms) Timer3->setInterval(ms);
    ApplyRecordingTimer(*this);
}

void TMainForm::CheckBox1Click() {
    Edit1Change();
    ApplyRecordingTimer(*this);
    Edit1->setEnabled(!CheckBox1->isChecked());
    if (!CheckBox1->isChecked()) PlotRecordingGap(Plot, Context.clock.Read());
    StepPace.Reset();
    ShowRecordingPaused(std::string(), std::string());
}

void TMainForm::ShowAchievedInterval() {
    const std::string text = StepPace.Text(Timer3->interval(), Context.locale);
    AchievedIntervalLabel->setText(QString::fromStdString(text));
    // The pause notice takes its place: no interval is achieved while no line is.
    AchievedIntervalLabel->setVisible(CheckBox1->isChecked() && !text.empty() && RecordingPausedLabel->isHidden());
}

void TMainForm::ShowRecordingPaused(const std::string& text, const std::string& reason) {
    RecordingPausedLabel->setText(QString::fromStdString(text));
    RecordingPausedLabel->setToolTip(
        reason.empty() ? QString()
                       : QString::fromStdString("No line is written while the instrument does not answer the "
                                                "recording's queries: " +
                                                reason + ". Lines go on by themselves when it answers again."));
    RecordingPausedLabel->setVisible(CheckBox1->isChecked() && !text.empty());
    ShowAchievedInterval();
}

void TMainForm::Timer3Timer() {
    // The link carries one exchange at a time: no step inside a poll tick, inside
    // a blocking step that has stopped the poll cycle, or inside another step.
    if (RecordingStepRunning || LinkBusy() || !Timer1->isActive()) return;
    {
        FlagSet running(RecordingStepRunning);
        // The error box opens with the poll cycle running again and this flag still
        // set, so a failing file does not stack up one box per interval.
        Guarded(Context.dialogs, [this] { RecordOneLine(*this); });
    }
    if (CloseHeld) close();
}

}  // namespace qv
