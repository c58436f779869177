// record: one line of measured values per interval, read by the same step as the
// window's recording. A line reaches its file or pipe whole or not at all. An
// instrument that goes away (unplugged, switched off) is waited for as the window
// program waits for it: no line for the time it is away, and the recording goes
// on after its return. One that does not answer the queries (put under local
// control at its front panel or by another program) pauses the recording until
// it answers again, for no longer than --timeout.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <optional>

#include "commands.h"
#include "recording/record_line.h"
#include "driver/reconnect.h"
#include "exit_codes.h"
#include "pace.h"
#include "pace_notice.h"
#include "platform/errors.h"
#include "record_format.h"
#include "standard_output.h"
#include "stop_signal.h"
#include "text_output.h"

namespace qv::cli {

namespace {

// Where the lines go: appended to a file as the window appends them (CR LF, a
// line cut short is taken back), or one write per line to standard output.
class LineSink {
public:
    explicit LineSink(std::string path) : path_(std::move(path)) {}

    // Raises EInOutError when a line cannot be appended to the file, and Failure
    // (5) when standard output cannot be written: the recording ends.
    void Write(const std::string& line) {
        if (path_.empty())
            WriteStandardOutput(line + "\n");
        else
            AppendRecordLine(path_, line);
    }

    // The header goes at the top: on standard output, or into a file still empty.
    void WriteHeader(const std::string& header) {
        if (!path_.empty() && ::access(path_.c_str(), F_OK) == 0 && FileSize() > 0) return;
        Write(header);
    }

private:
    long long FileSize() const {
        struct stat st {};
        return ::stat(path_.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    }

    std::string path_;
};

// Waits until the instrument answers again, then takes it back under remote
// control. False when a stop was asked for or the duration ran out first.
bool AwaitReturn(CommandContext& c, TReconnect& reconnect, const Pace& pace) {
    Session& session = c.session;
    TSLDriver& driver = session.Driver();
    Complain("Instrument disconnected - waiting for it on " + session.PortName() + "\n");
    while (driver.LinkLost) {
        if (c.options.durationSeconds && pace.ElapsedSeconds() >= *c.options.durationSeconds) return false;
        if (WaitOrStop(TReconnect::kRetryMs / 5)) return false;
        reconnect.Tick();
    }
    Complain("Instrument back on " + driver.PortName + "\n");
    // It comes back under local control.
    session.TakeRemoteControl();
    return true;
}

// Steps that give no line because the instrument does not answer their queries.
// The pause is told once on standard error and its end once; one that lasts
// longer than the timeout ends the recording.
class Pause {
public:
    explicit Pause(double timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

    // Raises Failure, with the exit status of the last step's reason, once no
    // line has come for longer than the timeout.
    void StepUnanswered(const RecordReading& reading) {
        const std::string reason = reading.Reason();
        if (!paused_) {
            paused_ = true;
            since_ = Steady::now();
            Complain("Recording paused: " + reason + "; lines go on when it answers again\n");
        }
        if (std::chrono::duration<double>(Steady::now() - since_).count() < timeoutSeconds_) return;
        std::ostringstream text;
        text << "No line for " << timeoutSeconds_ << " s: " << reason;
        throw Failure(ExitCodeFor(reading.reply.outcome), text.str());
    }

    void LineRead() {
        if (paused_) Complain("Recording goes on\n");
        paused_ = false;
    }

    // The instrument went away: what it did before says nothing about its return.
    void Forget() { paused_ = false; }

private:
    using Steady = std::chrono::steady_clock;
    double timeoutSeconds_;
    bool paused_ = false;
    Steady::time_point since_{};
};

}  // namespace

int RunRecord(CommandContext& c) {
    Session& session = c.session;
    TSLDriver& driver = session.Driver();
    session.ReadMode();
    session.TakeRemoteControl();
    if (c.options.csv) driver.FormatSettings = CsvLocale();

    LineSink sink(c.options.outPath);
    if (c.options.csv) sink.WriteHeader(CsvHeader(driver));
    Pace pace(c.options.intervalSeconds);
    TReconnect reconnect(driver, session.Time(), &c.ports);
    reconnect.Tick();  // notes the USB serial number of the port while it is there
    Pause pause(c.options.timeoutSeconds);
    PaceNotice paceNotice(c.options.intervalSeconds, driver.FastReplies);
    int lost = 0;
    for (;;) {
        const ClockReading start = session.Time().Read();
        if (const std::string notice = paceNotice.StepStarted(start.monotonicMs); !notice.empty()) Complain(notice);
        const TDateTime now = start.wall;
        const RecordReading reading = ReadRecordLine(driver, now, SignalStopRequest());
        // A line of values the instrument did not send is not written, nor is one
        // that Ctrl+C cut short.
        if (driver.LinkLost) {
            pause.Forget();
            paceNotice.Forget();
            if (!AwaitReturn(c, reconnect, pace)) break;
        } else {
            session.CheckPort();
            if (reading.stopped) break;
            if (reading.line)
                pause.LineRead();
            else
                pause.StepUnanswered(reading);
        }
        try {
            if (reading.line) sink.Write(c.options.csv ? CsvLine(*reading.line, IsoDateTime(now)) : *reading.line);
        } catch (const EInOutError& e) {
            Complain(std::string(e.what()) + "\n");
            ++lost;
        }
        if (c.options.durationSeconds && pace.NextDueSeconds() >= *c.options.durationSeconds) break;
        if (pace.WaitForNext()) break;
    }
    if (lost == 0) return kDone;
    Complain(std::to_string(lost) + (lost == 1 ? " line" : " lines") + " could not be written\n");
    return kFileError;
}

}  // namespace qv::cli
