#include "recording.h"

#include <algorithm>
#include <sstream>

#include "failure.h"
#include "recording/record_line.h"

namespace qv {

Recording::Recording(Session& session, TReconnect& reconnect, const RecordingSettings& settings,
                     std::function<void(const std::string&)> tell)
    : session_(session),
      reconnect_(reconnect),
      settings_(settings),
      tell_(std::move(tell)),
      pace_(settings.intervalSeconds, session.Stop()) {
    reconnect_.Tick();  // notes the USB serial number of the port while it is there
}

std::optional<RecordedLine> Recording::Next() {
    TSLDriver& driver = session_.Driver();
    while (!over_) {
        if (begun_) {
            if (DurationOver()) break;
            if (pace_.WaitForNext()) {
                stopped_ = true;
                break;
            }
        }
        begun_ = true;
        const ClockReading start = session_.Time().Read();
        if (watch_.started) watch_.started(start.monotonicMs);
        const TDateTime now = start.wall;
        const RecordReading reading = ReadRecordLine(driver, now, session_.Stop().Request());
        // A line of values the instrument did not send is not given, nor is one
        // that a stop cut short.
        if (driver.LinkLost) {
            // What it did before says nothing about its return.
            paused_ = false;
            if (watch_.away) watch_.away();
            if (!AwaitReturn()) break;
        } else {
            session_.CheckPort();
            if (reading.stopped) {
                stopped_ = true;
                break;
            }
            if (reading.line)
                LineRead();
            else
                StepUnanswered(reading);
        }
        if (!reading.line) continue;
        RecordedLine line{now, start.utcOffsetMinutes, *reading.line, {}, OutputPowerShown(driver), driver.Temperature};
        for (int n = 1; n <= std::clamp(driver.ChannelCount, 0, 4); ++n) line.slds.push_back(MonitorValuesOf(driver, n));
        return line;
    }
    over_ = true;
    return std::nullopt;
}

bool Recording::DurationOver() const {
    return settings_.durationSeconds && pace_.NextDueSeconds() >= *settings_.durationSeconds;
}

// Waits until the instrument answers again, then takes it back under remote
// control. False when a stop was asked for or the duration ran out first.
bool Recording::AwaitReturn() {
    TSLDriver& driver = session_.Driver();
    tell_("Instrument disconnected - waiting for it on " + session_.PortName());
    while (driver.LinkLost) {
        if (settings_.durationSeconds && pace_.ElapsedSeconds() >= *settings_.durationSeconds) return false;
        if (session_.Stop().WaitOrStop(TReconnect::kRetryMs / 5)) {
            stopped_ = true;
            return false;
        }
        reconnect_.Tick();
    }
    tell_("Instrument back on " + driver.PortName);
    // It comes back under local control.
    session_.TakeRemoteControl();
    return true;
}

// The pause is told once and its end once; one that lasts longer than the
// timeout ends the recording with the exit status of the last step's reason.
void Recording::StepUnanswered(const RecordReading& reading) {
    const std::string reason = reading.Reason();
    if (!paused_) {
        paused_ = true;
        pausedSince_ = Steady::now();
        tell_("Recording paused: " + reason + "; lines go on when it answers again");
    }
    if (std::chrono::duration<double>(Steady::now() - pausedSince_).count() < settings_.timeoutSeconds) return;
    std::ostringstream text;
    text << "No line for " << settings_.timeoutSeconds << " s: " << reason;
    throw Failure(ExitCodeFor(reading.reply.outcome), text.str());
}

void Recording::LineRead() {
    if (paused_) tell_("Recording goes on");
    paused_ = false;
}

}  // namespace qv
