// The driver's message boxes without a window: what the window program shows in
// a box is told once (the command line tells it on standard error, a script's
// connection keeps it for the script to read). While the session connects
// the messages are held, because those about the connection (the port cannot be
// opened, no valid device, an unsupported instrument) become the session's own
// failure or are no news once the instrument has answered; the others (the trace
// log switched off) are told when the connection is made or has failed.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"

namespace qv {

class MessageHost final : public Host {
public:
    // tell: shows one message.
    explicit MessageHost(std::function<void(const std::string&)> tell) : tell_(std::move(tell)) {}

    void ShowMessage(const std::string& text) override;
    void ProcessMessages() override {
        if (onProcessMessages) onProcessMessages();
    }

    // From now on messages are held until Release.
    void Hold() { holding_ = true; }
    const std::vector<std::string>& Held() const { return held_; }
    // Tells the messages held, except those the caller reports itself, and tells
    // every later one as it comes.
    void Release(const std::function<bool(const std::string&)>& reportedByCaller);

    std::function<void()> onProcessMessages;

private:
    void TellOnce(const std::string& text);

    std::function<void(const std::string&)> tell_;
    bool holding_ = false;
    std::vector<std::string> held_;
    std::set<std::string> told_;
};

// A box's text as terminal lines: a box breaks its lines with CR.
std::string BoxTextAsLines(const std::string& text);

}  // namespace qv
