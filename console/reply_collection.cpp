#include "reply_collection.h"

#include <vector>

#include "driver/checked_request.h"

namespace qv {

namespace {

// A refusal ("!", "?") is the instrument's answer to whatever was asked.
bool RepliesTo(const std::string& line, const std::string& command) {
    return (!line.empty() && (line[0] == '!' || line[0] == '?')) || AnswersCommand(command, line);
}

}  // namespace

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
        if (RepliesTo(*line, command)) return *line;
    return lines.back();
}

}  // namespace qv
