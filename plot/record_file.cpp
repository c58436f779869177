#include "record_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "recording/record_line.h"
#include "platform/errors.h"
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

void AddLine(const RecordLine& line, PlotData& data) {
    std::size_t i = 0;
    for (int n = 1; n <= line.channels; ++n)
        for (int row : kRecordedMonitorRows) data.AddMonitorValue(line.time, n, row, line.values[i++]);
    data.AddOutputPowerAndTemperature(line.time, line.values[i], line.values[i + 1]);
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
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text == "\r") continue;
        const std::optional<RecordLine> line = ParseLine(text, locale);
        if (!line) {
            ++summary.linesSkipped;
            continue;
        }
        AddLine(*line, data);
        ++summary.linesRead;
        summary.channels = line->channels;
    }
    return summary;
}

RecordFileSummary ReadRecordFile(const std::string& path, const Locale& locale, PlotData& data) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw EInOutError("I/O error: cannot open " + path + ": " + std::strerror(errno));
    return ReadRecordLines(file, locale, data);
}

}  // namespace qv
