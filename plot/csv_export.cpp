#include "csv_export.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "platform/errors.h"
#include "platform/formatting.h"

namespace qv {

namespace {
constexpr int kSignificantDigits = 7;
constexpr const char* kTimePattern = "yyyy-MM-dd HH:mm:ss.zzz";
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

    std::map<PlotMillis, std::vector<std::optional<double>>> rows;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (const PlotPoint& p : columns[c]->Points(from, to)) {
            auto& row = rows[p.t];
            row.resize(columns.size());
            row[c] = p.value;
        }
    }
    for (const auto& [t, cells] : rows) {
        out << FormatDateTimePattern(kTimePattern, MillisecondsToDateTime(t));
        for (const auto& cell : cells) {
            out << ',';
            if (cell) out << CsvNumber(*cell);
        }
        out << "\r\n";
    }
}

void SaveCsvFile(const std::string& path, const PlotData& data, const std::vector<SeriesKey>& keys, PlotMillis from,
                 PlotMillis to) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw EInOutError("I/O error: cannot open " + path + ": " + std::strerror(errno));
    WriteCsv(file, data, keys, from, to);
    file.close();
    if (!file) throw EInOutError("I/O error: cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace qv
