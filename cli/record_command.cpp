// record: the recording's lines (connection/recording.h) to a file or standard
// output, as the record file's line or as CSV. A line reaches its file or pipe
// whole or not at all; the recording's course is told on standard error, and
// so are steps that come later than the interval asks (connection/pace_notice.h).
#include <filesystem>
#include <system_error>

#include "commands.h"
#include "connection/failure.h"
#include "connection/pace_notice.h"
#include "connection/record_format.h"
#include "connection/recording.h"
#include "connection/text_output.h"
#include "driver/reconnect.h"
#include "platform/errors.h"
#include "platform/file_access.h"
#include "recording/record_line.h"
#include "standard_output.h"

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
        if (!path_.empty() && FileSize() > 0) return;
        Write(header);
    }

private:
    // 0 for a file that is not there (yet).
    std::uintmax_t FileSize() const {
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(FilePath(path_), missing);
        return missing ? 0 : size;
    }

    std::string path_;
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
    TReconnect reconnect(driver, session.Time(), &c.ports);
    Recording recording(session, reconnect, {c.options.intervalSeconds, c.options.durationSeconds, c.options.timeoutSeconds},
                        [](const std::string& text) { Complain(text + "\n"); });
    PaceNotice paceNotice(c.options.intervalSeconds, driver.FastReplies, "--fast-replies shortens them");
    recording.WatchSteps({[&paceNotice](std::int64_t monotonicMs) {
                              if (const std::string notice = paceNotice.StepStarted(monotonicMs); !notice.empty())
                                  Complain(notice);
                          },
                          [&paceNotice] { paceNotice.Forget(); }});
    int lost = 0;
    while (const auto line = recording.Next()) {
        try {
            sink.Write(c.options.csv ? CsvLine(line->line, IsoDateTime(line->time, line->utcOffsetMinutes)) : line->line);
        } catch (const EInOutError& e) {
            Complain(std::string(e.what()) + "\n");
            ++lost;
        }
    }
    if (lost == 0) return kDone;
    Complain(std::to_string(lost) + (lost == 1 ? " line" : " lines") + " could not be written\n");
    return kFileError;
}

}  // namespace qv::cli
