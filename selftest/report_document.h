// The self-test report: numbered plain lines in one fixed-pitch font, where tabs
// line the values of the SLD channels up in columns. Block rows are addressed by
// line number, so lines are only ever added at the end or rewritten in place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class ReportDocument {
public:
    // Called after a line was added at the end or rewritten in place (its number),
    // and after a reset.
    std::function<void(std::size_t line)> OnLineChanged;
    std::function<void()> OnReset;

    // Back to the header alone: one empty line.
    void Reset();
    void Append(const std::string& text);
    // Appends one empty line, then `rows` more; row 0 of the new block is the first
    // of those. Returns the line number of row 0.
    std::size_t StartBlock(int rows);
    // Appends text and a tab to row `row` of the current block.
    void AddCell(int row, const std::string& text);

    const std::vector<std::string>& Lines() const { return lines_; }
    std::size_t BlockStart() const { return blockStart_; }

private:
    void Changed(std::size_t line) {
        if (OnLineChanged) OnLineChanged(line);
    }

    std::vector<std::string> lines_{std::string()};
    std::size_t blockStart_ = 0;
};

// The text with every control character except the tab left out: the tab is the
// only one a report line may hold, and a line end inside an instrument's text
// (a serial number cut short before its CR LF) would split the line and move
// every block row after it.
std::string ReportLineText(const std::string& text);

}  // namespace qv
