#include "reply_collection.h"

#include <vector>

namespace qv {

bool AnswersCommand(const std::string& line, const std::string& command) {
    if (line.empty() || command.empty()) return false;
    if (line[0] == '!' || line[0] == '?') return true;
    if (command[0] == 'M') return line[0] == 'M';
    if (line.size() < 2 || command.size() < 2 || line[1] != command[1]) return false;
    return line[0] == command[0] || (command[0] == 'U' && line[0] == 'N');
}

std::optional<std::string> TakeReply(std::string& buffer, const std::string& command) {
    const std::size_t lastLineEnd = buffer.rfind('\n');
    if (lastLineEnd == std::string::npos) return std::nullopt;
    if (lastLineEnd + 1 < buffer.size()) {
        buffer = buffer.substr(lastLineEnd + 1, kMaxReplyStart);
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < buffer.size();) {
        const std::size_t end = buffer.find('\n', start) + 1;
        lines.push_back(buffer.substr(start, end - start));
        start = end;
    }
    buffer.clear();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (AnswersCommand(*line, command)) return *line;
    return lines.back();
}

}  // namespace qv
