/*
 * Holds the report as numbered lines and reports each change by line number, so a view can redraw
 * that line alone.
 */
#include "report_document.h"

#include <stdexcept>

namespace qv {

std::string ReportLineText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\t' || (byte >= 0x20 && byte != 0x7F)) out += c;
    }
    return out;
}

void ReportDocument::Reset() {
    lines_.assign(1, std::string());
    blockStart_ = 0;
    if (OnReset) OnReset();
}

void ReportDocument::Append(const std::string& text) {
    lines_.push_back(ReportLineText(text));
    Changed(lines_.size() - 1);
}

// After Reset, StartBlock(3) puts the empty line at 1 and the rows at 2 to 4, and returns 2.
std::size_t ReportDocument::StartBlock(int rows) {
    Append(std::string());
    blockStart_ = lines_.size();
    for (int r = 0; r < rows; ++r) Append(std::string());
    return blockStart_;
}

void ReportDocument::AddCell(int row, const std::string& text) {
    const std::size_t line = blockStart_ + static_cast<std::size_t>(row);
    // Row -1 needs its own test: it would wrap round to the line before the block, which exists.
    if (row < 0 || line >= lines_.size()) throw std::out_of_range("report row " + std::to_string(row));
    lines_[line] += ReportLineText(text) + '\t';
    Changed(line);
}

}  // namespace qv
