// What the driver needs from the running program: a message box, and letting the
// waiting window messages run once.
#pragma once

#include "platform/host.h"

namespace qv {

class QtHost final : public Host {
public:
    void ShowMessage(const std::string& text) override;
    void ProcessMessages() override;
};

}  // namespace qv
