// record: one line of measured values per interval, read by the same step as the
// window's recording. A line reaches its file or pipe whole or not at all. An
// instrument that goes away (unplugged, switched off) is waited for as the window
// program waits for it: no line for the time it is away, and the recording goes
// on after its return.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "commands.h"
#include "console/record_line.h"
#include "driver/reconnect.h"
#include "exit_codes.h"
#include "pace.h"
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
    int lost = 0;
    for (;;) {
        const TDateTime now = session.Time().Now();
        std::optional<std::string> line;
        try {
            line = ReadRecordLine(driver, now, SignalStopRequest());
        } catch (const EConvertError& e) {
            // A reply cut off by the loss is no fault of the instrument's.
            if (!driver.LinkLost) {
                session.CheckLink();
                throw Failure(kPortError, std::string("Unreadable reply from the instrument: ") + e.what());
            }
        }
        // A line of values the instrument did not send is not written, nor is one
        // that Ctrl+C cut short.
        if (driver.LinkLost) {
            if (!AwaitReturn(c, reconnect, pace)) break;
        } else {
            session.CheckLink();
            if (!line) break;
        }
        try {
            if (line) sink.Write(c.options.csv ? CsvLine(*line, IsoDateTime(now)) : *line);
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
