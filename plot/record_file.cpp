#include "record_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "recording/record_line.h"
#include "platform/errors.h"
#include "platform/file_access.h"
#include "plot_feed.h"
#include "record_time.h"

namespace qv {

namespace {

constexpr int kFieldsPerSld = static_cast<int>(kRecordedMonitorRows.size());
constexpr int kFixedFields = 3;  // time, output power, temperature

std::vector<std::string> SplitFields(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t semicolon; (semicolon = line.find(';', start)) != std::string::npos; start = semicolon + 1)
        fields.push_back(line.substr(start, semicolon - start));
    // Every field is followed by ";": text after the last one is no field.
    if (start < line.size()) fields.push_back(line.substr(start));
    return fields;
}

std::optional<double> Number(std::string text) {
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    for (char& c : text)
        if (c == ',') c = '.';
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

struct RecordLine {
    TDateTime time = 0;
    int channels = 0;
    std::vector<double> values;  // in the order of the line
};

std::optional<RecordLine> ParseLine(const std::string& text, const Locale& locale) {
    const std::vector<std::string> fields = SplitFields(text);
    const int count = static_cast<int>(fields.size());
    const int channels = (count - kFixedFields) / kFieldsPerSld;
    if (channels < 1 || channels > 4 || count != kFixedFields + kFieldsPerSld * channels) return std::nullopt;
    const std::optional<TDateTime> time = ParseRecordTime(fields[0], locale);
    if (!time) return std::nullopt;
    RecordLine line{*time, channels, {}};
    for (int i = 1; i < count; ++i) {
        const std::optional<double> value = Number(fields[static_cast<std::size_t>(i)]);
        if (!value) return std::nullopt;
        line.values.push_back(*value);
    }
    return line;
}

// A file keeps only the wall clock's time of each line. Lines follow each other
// in the order they were recorded: one whose time lies before the line above was
// written after the clock was set back, and is placed one step of the recording
// after it (as far apart as the two lines above), so the plot keeps the file's
// order and notes the step. Lines much further apart than the step before were
// not recorded in one go (recording stopped, the instrument away): the plot
// shows a gap there.
class FileClock {
public:
    struct Line {
        ClockReading at;
        bool afterPause = false;
    };

    Line Next(TDateTime wall) {
        const std::int64_t ms = DateTimeToMilliseconds(wall);
        bool afterPause = false;
        if (last_) {
            const std::int64_t gap = ms - *last_;
            afterPause = step_ && gap > kPauseSteps * *step_;
            monotonicMs_ += gap >= 0 ? gap : step_.value_or(kFirstStepMs);
            if (gap > 0 && !afterPause) step_ = gap;
        }
        last_ = ms;
        return {{wall, monotonicMs_, UtcOffsetAt(wall)}, afterPause};
    }

private:
    // The file keeps local times alone: each gets the offset the time zone gives
    // that local time. Zones change their offset at a quarter hour, so it is
    // asked once a quarter hour of the file (asking takes microseconds a line).
    int UtcOffsetAt(TDateTime wall) {
        const std::int64_t quarter = DateTimeToMilliseconds(wall) / kQuarterHourMs;
        if (quarter != offsetQuarter_) {
            offsetQuarter_ = quarter;
            offset_ = UtcOffsetMinutesAt(wall);
        }
        return offset_;
    }

    static constexpr std::int64_t kQuarterHourMs = 15 * 60 * 1000;
    std::int64_t offsetQuarter_ = -1;
    int offset_ = 0;
    static constexpr std::int64_t kFirstStepMs = 1000;
    static constexpr std::int64_t kPauseSteps = 3;
    std::optional<std::int64_t> last_;
    std::int64_t monotonicMs_ = 0;
    std::optional<std::int64_t> step_;
};

void AddLine(const RecordLine& line, const ClockReading& at, PlotData& data) {
    std::size_t i = 0;
    for (int n = 1; n <= line.channels; ++n)
        for (int row : kRecordedMonitorRows) data.AddMonitorValue(at, n, row, line.values[i++]);
    data.AddOutputPowerAndTemperature(at, line.values[i], line.values[i + 1]);
}

}  // namespace

SeriesLimits RecordFileLimits() {
    SeriesLimits limits;
    limits.recentSpanMs = 24LL * 3600 * 1000;
    limits.recentMaxPoints = 24 * 3600;
    return limits;
}

RecordFileSummary ReadRecordLines(std::istream& in, const Locale& locale, PlotData& data) {
    RecordFileSummary summary;
    FileClock clock;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text == "\r") continue;
        const std::optional<RecordLine> line = ParseLine(text, locale);
        if (!line) {
            ++summary.linesSkipped;
            continue;
        }
        const FileClock::Line at = clock.Next(line->time);
        if (at.afterPause) PlotNothingRead(data, at.at);
        AddLine(*line, at.at, data);
        ++summary.linesRead;
        summary.channels = line->channels;
    }
    return summary;
}

RecordFileSummary ReadRecordFile(const std::string& path, const Locale& locale, PlotData& data) {
    std::ifstream file(FilePath(path), std::ios::binary);
    if (!file) throw EInOutError("I/O error: cannot open " + path + ": " + std::strerror(errno));
    return ReadRecordLines(file, locale, data);
}

}  // namespace qv
