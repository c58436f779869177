// The blocking command exchange with its fixed waits, and the identification.
#include <vector>

#include "checked_request.h"
#include "platform/datetime.h"
#include "uSLDriverUnit.h"

namespace qv {

namespace {
constexpr int kShortWaitMs = 50;
constexpr int kLongWaitMs = 200;       // mode, monitor and service parameter commands
constexpr int kLostDeviceWaitMs = 1000;
constexpr std::size_t kLateLinePosition = 12;  // 1-based position of a first LF that makes a reply suspect
constexpr std::size_t kColonSearchLimit = 100;
// How long the line must have been quiet before an "I" goes out after bytes of an
// earlier exchange were seen: longer than the gaps inside one reply that arrives in
// pieces.
constexpr std::int64_t kQuietBeforeAskingMs = 500;

bool HasLineEnd(const std::string& s) { return s.find('\n') != std::string::npos; }

// Monitor and service parameter commands ("UM", "UP", "SP": second letter M or P)
// and the mode commands ("MU", "ML", "MC", "MS"...) take longer to answer.
bool NeedsLongWait(const std::string& command) {
    if (command.size() < 2) return false;
    return command[1] == 'M' || command[1] == 'P' || command[0] == 'M';
}

int ChannelCountForTypeLetter(char letter) {
    switch (letter) {
    case 'S': return 1;
    case 'D': return 2;
    case 'T': return 3;
    case 'Q': return 4;
    default: return 0;
    }
}

// 1-based position of the first ':' among at most 100 characters from 1-based
// position `from`; 0 when there is none.
std::size_t FindColon(const std::string& s, std::size_t from) {
    if (from < 1 || from > s.size()) return 0;
    const std::size_t end = std::min(s.size(), from - 1 + kColonSearchLimit);
    for (std::size_t i = from - 1; i < end; ++i)
        if (s[i] == ':') return i + 1;
    return 0;
}

// The first complete line (up to and including its LF) that begins with "I" or
// "i": every reply carries its class letters, so only such a line answers "I".
// Empty when there is none.
std::string IdentificationLine(const std::string& text) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) return std::string();
        if (text[start] == 'I' || text[start] == 'i') return text.substr(start, lf + 1 - start);
        start = lf + 1;
    }
}

// The character at 1-based position p, or nothing beyond the end.
std::string CharAt(const std::string& s, std::size_t p) {
    return p >= 1 && p <= s.size() ? std::string(1, s[p - 1]) : std::string();
}
}  // namespace

std::string TSLDriver::Query(const std::string& Command) {
    if (Simulated) return std::string();
    ReplyWait = NeedsLongWait(Command) ? kLongWaitMs : kShortWaitMs;
    const bool endEarly = EndsEarly();
    SendLine(Command);
    host_.ProcessMessages();
    WaitForReply(ReplyWait, endEarly);
    std::string reply = GetLine();
    if (HasLineEnd(reply)) return reply;
    WaitForReply(ReplyWait, endEarly);
    reply += GetLine();
    if (HasLineEnd(reply)) return reply;
    if (DeviceValid) {
        WaitForReply(kLostDeviceWaitMs, endEarly);
        reply += GetLine();
        if (HasLineEnd(reply)) return reply;
    }
    DeviceValid = false;
    return reply;
}

// The same waits as Query, counted from the command; only a line that replies to
// the command ends them early (with fast replies) or is taken at their ends.
// Lines that come meanwhile unasked are logged and left aside.
std::string TSLDriver::QueryAnswer(const std::string& Command) {
    if (Simulated) return Query(Command);
    ReplyWait = NeedsLongWait(Command) ? kLongWaitMs : kShortWaitMs;
    const bool endEarly = EndsEarly();
    SendLine(Command);
    host_.ProcessMessages();
    std::string collected;
    const auto answered = [&](const std::string& held) {
        std::string bytes = collected + held;
        std::vector<std::string> unasked;
        return TakeAnswer(bytes, Command, unasked).has_value();
    };
    for (int wait = 0; wait < 3; ++wait) {
        if (wait == 2 && !DeviceValid) break;
        WaitForReply(wait < 2 ? ReplyWait : kLostDeviceWaitMs, endEarly, answered);
        collected += GetLine();
        std::vector<std::string> unasked;
        std::optional<std::string> answer = TakeAnswer(collected, Command, unasked);
        for (const std::string& line : unasked) WriteLog("Unasked " + line);
        if (answer) return *answer;
        if (LinkLost) break;
    }
    DeviceValid = false;
    return collected;
}

void TSLDriver::AwaitReplyLine(int ms) { WaitForReply(ms, FastReplies); }

bool TSLDriver::EndsEarly() {
    if (!FastReplies) return false;
    if (!RemoteMode) return true;  // SendLine throws away whatever waits
    std::size_t waiting = 0;
    std::uint32_t flags = 0;
    return PortHandle == -1 || (port_.BytesWaiting(waiting, flags) && waiting == 0);
}

void TSLDriver::WaitForReply(int ms, bool endEarly, const std::function<bool(const std::string&)>& complete) {
    if (!endEarly) {
        clock_.Sleep(ms);
        return;
    }
    const std::int64_t deadline = clock_.MonotonicMs() + ms;
    while (!(complete ? complete(held_) : HasLineEnd(held_)) && PortHandle != -1) {
        const std::int64_t left = deadline - clock_.MonotonicMs();
        if (left <= 0) return;
        if (!port_.WaitForBytes(static_cast<int>(left))) continue;
        const std::size_t before = held_.size();
        if (!HoldArrivedBytes()) return;  // GetLine finds the failure and tells it
        if (held_.size() == before) {
            // The port woke with nothing to read: rather than ask it again and
            // again, the rest of the wait is waited out.
            clock_.Sleep(static_cast<int>(deadline - clock_.MonotonicMs()));
            return;
        }
    }
}

bool TSLDriver::HoldArrivedBytes() {
    std::size_t waiting = 0;
    std::uint32_t flags = 0;
    if (!port_.BytesWaiting(waiting, flags)) return false;
    if (waiting > 0) held_ += port_.Read(waiting);
    return true;
}

void TSLDriver::NoteStaleBytes() { staleBytesAtMs_ = clock_.MonotonicMs(); }

bool TSLDriver::LineQuiet() const {
    return !staleBytesAtMs_ || clock_.MonotonicMs() - *staleBytesAtMs_ >= kQuietBeforeAskingMs;
}

// Bytes waiting before the "I" belong to an earlier exchange: a reply given up at
// its time-out, or one that came in pieces or late. Of them only an identification
// line is taken, however late; the rest is thrown away. While such bytes keep
// coming no "I" is sent: the instrument would answer it behind them, and every
// further "I" would only lengthen that queue.
std::string TSLDriver::AskIdentification() {
    const std::string earlier = GetLine();
    std::string line = IdentificationLine(earlier);
    if (!line.empty()) return line;
    if (!earlier.empty()) NoteStaleBytes();
    if (!LineQuiet()) return std::string();
    const std::string answer = Query("I");
    line = IdentificationLine(answer);
    if (line.empty() && !answer.empty()) NoteStaleBytes();
    return line;
}

// Bytes waiting when the port has just been opened were sent before this opening:
// an identification line among them names the instrument on this port, but
// anything else is left from an earlier exchange (a reply the last session did
// not read, an answer to the "ML" that closed it) and never counts as the
// identification. Empty when there is no such line: the identification then asks.
std::string TSLDriver::WaitingIdentification() {
    return IdentificationLine(GetLine());
}

void TSLDriver::DecodeIdentification(const std::string& Reply) {
    std::size_t c = FindColon(Reply, 3);
    if (c == 0) c = 2;
    ModelName = c > 3 ? Reply.substr(2, c - 3) : std::string();
    ChannelCount = c >= 2 && c - 1 <= Reply.size() ? ChannelCountForTypeLetter(Reply[c - 2]) : 0;
    // Only the version characters that exist; a reply cut short yields a shorter text.
    FirmwareVersion = CharAt(Reply, c + 1) + "." + CharAt(Reply, c + 2);
    const std::size_t colon = FindColon(Reply, c + 1);
    const std::size_t d = colon == 0 ? 0 : colon - c;
    const std::size_t serialStart = c + d + 1;  // 1-based
    SerialNumber = serialStart <= Reply.size() ? Reply.substr(serialStart - 1, 6) : std::string();
}

void TSLDriver::ReadIdentification(std::string Reply) {
    try {
        if (Reply.empty() && !Simulated) {
            Reply = AskIdentification();
            if (Reply.empty()) DeviceValid = false;  // no instrument answered "I"
        }
        if (!Reply.empty()) {
            const auto lf = Reply.find('\n');
            const bool lateLineEnd = lf != std::string::npos && lf + 1 >= kLateLinePosition;
            if (lateLineEnd && (Reply.size() < 2 || Reply[1] != ':')) {
                WriteLog("Inint" + Reply);
                RemoteMode = false;
                DeviceValid = false;
            } else {
                DecodeIdentification(Reply);
                if (ChannelCount < 1 || ChannelCount > 4) {
                    host_.ShowMessage(
                        "Unsupported device. Please download the appropriate software and instructions for "
                        "your unit from the Trevanix website.");
                    RemoteMode = false;
                    DeviceValid = false;
                } else {
                    DeviceValid = true;
                }
            }
        }
    } catch (...) {
        // An identification never raises; its outcome is what the fields hold now.
    }
    try {
        Raise(OnDeviceChanged);
    } catch (...) {
    }
}

}  // namespace qv
