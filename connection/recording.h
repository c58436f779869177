// Recording: one line of measured values per interval, read by the same step as
// the window's recording. An instrument that goes away (unplugged, switched
// off) is waited for as the window program waits for it: no line for the time
// it is away, and the recording goes on after its return. One that does not
// answer the queries (put under local control at its front panel or by another
// program) pauses the recording until it answers again, for no longer than the
// timeout. The command line writes the lines to a file or standard output; a
// script gets them one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/reconnect.h"
#include "recording/record_line.h"
#include "pace.h"
#include "session.h"
#include "status_reading.h"

namespace qv {

struct RecordingSettings {
    double intervalSeconds = 1;
    std::optional<double> durationSeconds;  // none: until stopped
    double timeoutSeconds = 10;             // the longest pause without a line
};

struct RecordedLine {
    TDateTime time = 0;          // local time
    int utcOffsetMinutes = 0;    // of `time` from UTC, read with it
    std::string line;  // the record file's line: every field followed by ";"
    std::vector<MonitorValues> slds;  // SLD 1 to the instrument's count
    double outputPowerMw = 0;
    int temperatureC = 0;
};

// Watches the pace of the steps, as the window shows the interval achieved:
// told the monotonic time each step starts, and that the instrument went away
// (the steps before its return say nothing about the next ones).
struct StepWatch {
    std::function<void(std::int64_t monotonicMs)> started;
    std::function<void()> away;
};

class Recording {
public:
    // The caller has the instrument under remote control. tell: one line for a
    // person on the recording's course ("Recording paused: ...", "Instrument
    // disconnected - waiting for it on ...").
    Recording(Session& session, TReconnect& reconnect, const RecordingSettings& settings,
              std::function<void(const std::string&)> tell);

    // Waits until the next line is due (the first is due at once) and reads it.
    // Nothing when the recording is over: its duration has passed, or a stop was
    // asked for (Stopped). Raises Failure when the port fails, or when the
    // instrument has not answered for longer than the timeout.
    std::optional<RecordedLine> Next();
    bool Stopped() const { return stopped_; }
    void WatchSteps(StepWatch watch) { watch_ = std::move(watch); }

private:
    bool AwaitReturn();
    void StepUnanswered(const RecordReading& reading);
    void LineRead();
    bool DurationOver() const;

    Session& session_;
    TReconnect& reconnect_;
    RecordingSettings settings_;
    std::function<void(const std::string&)> tell_;
    StepWatch watch_;
    Pace pace_;
    bool begun_ = false;
    bool over_ = false;
    bool stopped_ = false;
    // Steps that gave no line because the instrument did not answer their queries.
    bool paused_ = false;
    Steady::time_point pausedSince_{};
};

}  // namespace qv
