// Reads an RTF file back as plain text with the unrtf tool, the way a third-party
// reader sees it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// The output of `unrtf <mode> path`, or nothing when the tool cannot be run.
inline std::optional<std::string> RunUnrtf(const std::string& mode, const std::string& path) {
    const std::string command = "unrtf " + mode + " '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = ::pclose(pipe);
    if (status != 0) return std::nullopt;
    return out;
}

// The body of `unrtf --text` output: what follows its line of dashes.
inline std::string UnrtfTextBody(const std::string& output) {
    const std::string marker = "-----------------\n";
    const auto at = output.find(marker);
    return at == std::string::npos ? std::string() : output.substr(at + marker.size());
}

// What `unrtf --text` makes of report lines: every paragraph ends its line, and
// every tab is written as blanks up to the next multiple of 8 columns followed by
// a line end (the tool's own rendering of \tab), so the cells of a row come back
// one per line, in order.
inline std::string UnrtfTextOf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        std::size_t column = 0;
        for (const char c : line) {
            if (c == '\t') {
                out.append(8 - column % 8, ' ');
                out += '\n';
                column = 0;
            } else {
                out += c;
                ++column;
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace qv::test
