// What ended a call, as the C interface tells it: one code per kind of failure
// (quorvantidel.h), the message as the command line prints it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace qv::capi {

struct CallOutcome {
    std::int32_t code;
    std::string message;
};

// The outcome of the exception being handled now (called inside a catch).
CallOutcome OutcomeOfCurrentException();

// Why the calling thread's last qv_open failed.
void NoteOpenFailure(const std::string& message);
const std::string& OpenFailure();

}  // namespace qv::capi
