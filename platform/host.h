// What the driver needs from the program that hosts it, without knowing any window.
#pragma once

#include <string>

namespace qv {

class Host {
public:
    virtual ~Host() = default;
    // A modal message box with the text and an OK button; keeps messages flowing.
    virtual void ShowMessage(const std::string& text) = 0;
    // Lets the window messages that are waiting run, once.
    virtual void ProcessMessages() = 0;
};

}  // namespace qv
