// A request whose reply is checked against the command that asked for it. What a
// reading builds (a record line, a status) may hold only values the instrument
// sent in answer to the query that asked for them: a refusal, a line of another
// exchange, a reply that cannot be read or none at all leave the value unread.
// Every reading decides that by this one rule. What goes on the wire is what
// TSLDriver::Request sends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uSLDriverUnit.h"

namespace qv {

enum class ReplyOutcome {
    Answered,    // the reply answers the command and was decoded into the model
    Refused,     // "!": not under remote control; or "?" + the command: refused
    Unreadable,  // the reply answers the command but its fields cannot be read
    Other,       // a line that answers another command, or bytes that are no reply
    Missing,     // no line that answers came within the waits of the exchange
    Lost,        // the line hung up during the exchange
};

struct CheckedReply {
    ReplyOutcome outcome = ReplyOutcome::Missing;
    std::string reply;  // as it came, line end included
    std::string error;  // why an answering reply cannot be read
    bool Answered() const { return outcome == ReplyOutcome::Answered; }
};

// Whether the line answers the command: it carries the command's class letters
// ("UT" for "UT", "N" standing for "U" as in the decoding), only the "M" of a mode
// command (the second letter is the mode), the "I" of the identification, and for
// a monitor or service parameter also the channel and row asked for.
bool AnswersCommand(const std::string& command, const std::string& line);

// Whether the line is the instrument's reply to the command: a line that answers
// it, or a refusal ("!", "?"), which is the answer to whatever was asked.
bool RepliesTo(const std::string& command, const std::string& line);

// Takes the reply to the command out of the bytes that came for it: the last of
// their whole lines that replies to it, with its line end. The whole lines that
// reply to nothing asked are dropped and added to `unasked` (without their line
// ends); the bytes after the last line end, a line still coming, stay in `bytes`.
// Nothing while no whole line replies.
std::optional<std::string> TakeAnswer(std::string& bytes, const std::string& command,
                                      std::vector<std::string>& unasked);

// Sends the command and collects its reply with QueryAnswer: the line that
// answers it, lines nobody asked for left aside. Only an answer is decoded (a
// refusal is decoded as well: "!" tells the model it is under local control).
// Never raises for a reply; a conversion error is given back as Unreadable.
CheckedReply CheckedRequest(TSLDriver& driver, const std::string& command);

// Why a value was not read, for a person: "the instrument refused UM11 (it is
// not under remote control)", "no reply to UT". Empty for an answered reply.
std::string UnreadReason(const std::string& command, const CheckedReply& reply);

}  // namespace qv
