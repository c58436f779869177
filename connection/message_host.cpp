/*
 * Passes each distinct message on once, at once or after a hold, with its line breaks made fit for
 * a terminal.
 */
#include "message_host.h"

namespace qv {

void MessageHost::ShowMessage(const std::string& text) {
    if (holding_)
        held_.push_back(text);
    else
        TellOnce(text);
}

void MessageHost::Release(const std::function<bool(const std::string&)>& reportedByCaller) {
    holding_ = false;
    std::vector<std::string> held;
    // The list is emptied before anything is told, so a message arriving from a callback cannot
    // disturb the loop.
    held.swap(held_);
    for (const std::string& text : held)
        if (!reportedByCaller(text)) TellOnce(text);
}

void MessageHost::TellOnce(const std::string& text) {
    if (told_.insert(text).second) tell_(BoxTextAsLines(text));
}

std::string BoxTextAsLines(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // "A \rB\r" becomes "A\nB": spaces before a break and blank ends are dropped.
        if (c == '\r') {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += '\n';
        } else {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace qv
