/*
 * Sorts what came back for a command into one outcome, and lets the model take in only a refusal
 * or an answer to that command. One test of the leading letters, widened by the refusals, serves
 * both to pick a reply out of collected bytes and to check a single exchange. CheckedRequest
 * sends, tests and decodes; UnreadReason then words its result for a person. No state is kept here
 * between calls: it lives in the driver and in the caller's buffers.
 */
#include "checked_request.h"

#include <cstdio>

namespace qv {

namespace {

// A reply is shown in a reason up to this many characters.
constexpr std::size_t kShownReplyLength = 40;

// Monitor and service parameter replies repeat the channel and row asked for.
bool IsParameterCommand(const std::string& command) {
    if (command.size() < 4) return false;
    const std::string family = command.substr(0, 2);
    return family == "UM" || family == "UP" || family == "SP";
}

// The decoding reads a reply under the class letter "N" as one under "U".
char ClassLetter(char c) { return c == 'N' ? 'U' : c; }

// The reply's first line without its line end.
std::string FirstLine(const std::string& reply) {
    // Without a line feed, find gives npos and substr takes the whole text.
    std::string line = reply.substr(0, reply.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The reply's first line as a person can read it: bytes outside printable ASCII
// as \xNN, a long line cut short.
std::string Shown(const std::string& reply) {
    const std::string line = FirstLine(reply);
    std::string text;
    // The limit counts bytes of the reply, so escapes can make the shown text up to four times as
    // long.
    for (std::size_t i = 0; i < line.size() && i < kShownReplyLength; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            text += line[i];
        } else {
            // Backslash, x, two digits and the closing null fill the five characters.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    if (line.size() > kShownReplyLength) text += "...";
    return "\"" + text + "\"";
}

CheckedReply Checked(ReplyOutcome outcome, std::string reply, std::string error = std::string()) {
    return CheckedReply{outcome, std::move(reply), std::move(error)};
}

}  // namespace

bool AnswersCommand(const std::string& command, const std::string& line) {
    if (command.empty() || line.empty()) return false;
    if (command[0] == 'I') return line[0] == 'I' || line[0] == 'i';
    if (command[0] == 'M') return line[0] == 'M' && line.size() >= 2;
    if (command.size() < 2 || line.size() < 2) return false;
    // Only the line's letter is mapped: a line NT answers the command UT.
    if (ClassLetter(line[0]) != command[0] || line[1] != command[1]) return false;
    // For UM12, a line that starts with UM12 or NM12 passes and one with UM13 does not.
    if (IsParameterCommand(command)) return line.size() >= 4 && line.compare(2, 2, command, 2, 2) == 0;
    return true;
}

bool RepliesTo(const std::string& command, const std::string& line) {
    return (!line.empty() && (line[0] == '!' || line[0] == '?')) || AnswersCommand(command, line);
}

// For UT, the whole lines UC1, UT1 and UT2 followed by a lone U give UT2, put UC1 and UT1 in
// unasked and leave U in bytes. A replaced answer joins unasked only when the next reply is found,
// so the order there can differ from the order of arrival.
std::optional<std::string> TakeAnswer(std::string& bytes, const std::string& command,
                                      std::vector<std::string>& unasked) {
    std::optional<std::string> answer;
    std::size_t start = 0;
    for (std::size_t lf = bytes.find('\n'); lf != std::string::npos; lf = bytes.find('\n', start)) {
        std::string line = bytes.substr(start, lf + 1 - start);
        start = lf + 1;
        if (RepliesTo(command, FirstLine(line))) {
            // An earlier answer among them was a late one to an earlier asking.
            if (answer) unasked.push_back(FirstLine(*answer));
            answer = std::move(line);
        } else {
            unasked.push_back(FirstLine(line));
        }
    }
    bytes.erase(0, start);
    return answer;
}

// The order of the tests matters: a lost line outranks whatever text came, and a reply without a
// line feed may be cut short, so neither is decoded.
CheckedReply CheckedRequest(TSLDriver& driver, const std::string& command) {
    std::string reply = driver.QueryAnswer(command);
    if (driver.LinkLost) return Checked(ReplyOutcome::Lost, std::move(reply));
    if (reply.find('\n') == std::string::npos) return Checked(ReplyOutcome::Missing, std::move(reply));
    const std::string line = FirstLine(reply);
    if (!line.empty() && (line[0] == '!' || line[0] == '?')) {
        driver.HandleReply(reply);
        return Checked(ReplyOutcome::Refused, std::move(reply));
    }
    if (!AnswersCommand(command, line)) return Checked(ReplyOutcome::Other, std::move(reply));
    try {
        // Decoding can fail in two ways, by returning false or by raising EConvertError; both end
        // as Unreadable, each with its own reason.
        if (!driver.HandleReply(reply)) return Checked(ReplyOutcome::Unreadable, std::move(reply), "its value is not a number");
    } catch (const EConvertError& e) {
        return Checked(ReplyOutcome::Unreadable, std::move(reply), e.what());
    }
    return Checked(ReplyOutcome::Answered, std::move(reply));
}

std::string UnreadReason(const std::string& command, const CheckedReply& reply) {
    switch (reply.outcome) {
    case ReplyOutcome::Answered: return std::string();
    case ReplyOutcome::Refused:
        if (!reply.reply.empty() && reply.reply[0] == '!')
            return "the instrument refused " + command + " (it is not under remote control)";
        return "the instrument refused " + command;
    case ReplyOutcome::Unreadable:
        return "the reply " + Shown(reply.reply) + " to " + command + " cannot be read: " + reply.error;
    case ReplyOutcome::Other: return "the reply to " + command + " was " + Shown(reply.reply) + ", no answer to it";
    case ReplyOutcome::Missing: return "no reply to " + command;
    case ReplyOutcome::Lost: return "the line hung up during " + command;
    }
    // Reached only by a value outside the enumeration, since each outcome returns above.
    return std::string();
}

}  // namespace qv
