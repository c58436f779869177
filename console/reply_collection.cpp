#include "reply_collection.h"

#include "driver/checked_request.h"

namespace qv {

std::optional<std::string> TakeReply(std::string& buffer, const std::string& command,
                                     std::vector<std::string>& unasked) {
    std::optional<std::string> answer = TakeAnswer(buffer, command, unasked);
    if (buffer.empty()) return answer;
    // A line is still coming, perhaps a later answer: an answer so far waits
    // with it, and the reply is decided once it has ended.
    if (buffer.size() > kMaxReplyStart) buffer.resize(kMaxReplyStart);
    if (answer) buffer.insert(0, *answer);
    return std::nullopt;
}

}  // namespace qv
