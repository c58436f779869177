// Host hooks for tests: records the message boxes and counts message processing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../host.h"

namespace qv {

class RecordingHost final : public Host {
public:
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        if (onMessage) onMessage(text);
    }
    void ProcessMessages() override {
        ++processCount;
        if (onProcessMessages) onProcessMessages();
    }

    std::vector<std::string> messages;
    int processCount = 0;
    std::function<void(const std::string&)> onMessage;
    std::function<void()> onProcessMessages;
};

}  // namespace qv
