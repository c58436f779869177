#include "csv_export.h"

#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "platform/errors.h"
#include "platform/file_access.h"
#include "platform/formatting.h"
#include "platform/durable_file.h"
#include "platform/move_file_over.h"

namespace qv {

namespace {
constexpr int kSignificantDigits = 7;
}  // namespace

std::string CsvNumber(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kSignificantDigits);
    return std::string(buffer, result.ptr);
}

void WriteCsv(std::ostream& out, const PlotData& data, const std::vector<SeriesKey>& keys, PlotMillis from,
              PlotMillis to) {
    std::vector<const TimeSeries*> columns;
    out << "time";
    for (const SeriesKey& key : keys) {
        const TimeSeries* series = data.Series(key);
        if (!series) continue;
        columns.push_back(series);
        out << ',' << SeriesName(key) << " [" << SeriesUnits(key) << ']';
    }
    out << "\r\n";

    // The n-th value of a series at one time goes to the n-th row of that time:
    // every value is written, also two of one series read within one millisecond
    // or read back from a file's whole seconds.
    using Row = std::vector<std::optional<double>>;
    std::map<PlotMillis, std::vector<Row>> rows;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::optional<PlotMillis> previous;
        std::size_t n = 0;
        for (const PlotPoint& p : columns[c]->Points(from, to)) {
            if (IsGap(p)) continue;
            n = previous == p.t ? n + 1 : 0;
            previous = p.t;
            std::vector<Row>& at = rows[p.t];
            if (at.size() <= n) at.resize(n + 1, Row(columns.size()));
            at[n][c] = p.value;
        }
    }
    for (const auto& [t, rowsAtT] : rows) {
        const PlotTimeline& timeline = data.Timeline();
        const std::string time =
            FormatIsoDateTime(MillisecondsToDateTime(timeline.WallAt(t)), timeline.UtcOffsetAt(t), true);
        for (const Row& cells : rowsAtT) {
            out << time;
            for (const auto& cell : cells) {
                out << ',';
                if (cell) out << CsvNumber(*cell);
            }
            out << "\r\n";
        }
    }
}

void SaveCsvFile(const std::string& path, const PlotData& data, const std::vector<SeriesKey>& keys, PlotMillis from,
                 PlotMillis to) {
    // Written beside the file and renamed over it once complete and on the disk:
    // a write that fails (a full disk) or a power cut leaves the file that was
    // there as it was, or the new one whole.
    const std::string temp = TemporaryNameBeside(path);
    auto fail = [&](const std::string& what, const std::string& reason) {
        std::error_code ignored;
        std::filesystem::remove(FilePath(temp), ignored);
        throw EInOutError("I/O error: cannot " + what + " " + path + ": " + reason);
    };
    std::ofstream file(FilePath(temp), std::ios::binary | std::ios::trunc);
    if (!file) fail("open", std::strerror(errno));
    WriteCsv(file, data, keys, from, to);
    file.close();
    if (!file) fail("write", std::strerror(errno));
    if (const std::string error = FlushFileToDisk(temp); !error.empty()) fail("write", error);
    if (const std::string error = MoveFileOver(temp, path); !error.empty()) fail("write", error);
    if (const std::string error = FlushFolderOfFileToDisk(path); !error.empty())
        throw EInOutError("I/O error: cannot write " + path + ": " + error);
}

}  // namespace qv
