// Modal boxes for tests: every box is recorded and answered from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shared_ui/dialogs.h"

namespace qv::test {

class FakeDialogs final : public Dialogs {
public:
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        if (onBox) onBox();
    }
    void ShowError(const std::string& text) override {
        errors.push_back(text);
        if (onBox) onBox();
    }
    bool Confirm(const std::string& text) override {
        confirmations.push_back(text);
        if (onBox) onBox();
        return confirmAnswer;
    }
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
        inputs.push_back({caption, prompt, value});
        if (onBox) onBox();
        if (inputAnswers.empty()) return false;  // Cancel
        value = inputAnswers.front();
        inputAnswers.pop_front();
        return true;
    }
    std::string SaveFileName(const std::string& filter, const std::string& defaultExt) override {
        saveDialogs.push_back(filter + " / " + defaultExt);
        if (onBox) onBox();
        return saveAnswer;
    }
    std::string OpenFileName(const std::string& filter, const std::string& folder) override {
        openDialogs.push_back(filter + " / " + folder);
        if (onBox) onBox();
        return openAnswer;
    }

    struct Input {
        std::string caption, prompt, initial;
    };
    std::vector<std::string> messages, errors, confirmations, saveDialogs, openDialogs;
    std::vector<Input> inputs;
    bool confirmAnswer = true;
    std::deque<std::string> inputAnswers;  // OK with these texts in turn; empty: Cancel
    std::string saveAnswer;                // empty: Cancel
    std::string openAnswer;                // empty: Cancel
    // Runs while any box is "open": lets a test fire timers inside a modal box.
    std::function<void()> onBox;
};

}  // namespace qv::test
