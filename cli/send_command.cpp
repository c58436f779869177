// send: one raw command and its reply, for service staff. Nothing else goes to
// the instrument, so the control mode is whatever the command makes it.
#include "commands.h"
#include "connection/failure.h"
#include "connection/text_output.h"
#include "driver/commands.h"

namespace qv::cli {

namespace {

// The reply without its line end; bytes that a terminal would act on are shown
// as \xNN.
std::string Printable(const std::string& reply) {
    std::string text = reply;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : HexEscape(byte);
    }
    return out;
}

// "!" says the instrument is not under remote control; "?" + the command is how
// it refuses a command it does not take.
bool Refusal(const std::string& reply) { return !reply.empty() && (reply[0] == '!' || reply[0] == '?'); }

}  // namespace

int RunSend(CommandContext& c) {
    std::string command = c.options.rawCommand;
    // The access code comes from the configuration file, so that it is never
    // typed where a shell history or a process list would keep it.
    if (command == "MS") command = cmd::Service(c.configuration.serviceCode);
    const std::string reply = c.session.Query(command);
    if (reply.empty()) throw Failure(kNoAnswer, "No answer to " + cmd::MaskServiceCode(command));
    Print(Printable(reply) + "\n");
    if (reply.find('\n') == std::string::npos) {
        Complain("The reply to " + cmd::MaskServiceCode(command) + " ended without a line end\n");
        return kNoAnswer;
    }
    if (Refusal(reply)) {
        Complain("The instrument refused " + cmd::MaskServiceCode(command) + "\n");
        return kRefused;
    }
    return kDone;
}

}  // namespace qv::cli
