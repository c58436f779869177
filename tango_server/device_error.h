// Why a client's write or command failed, as a Tango client gets it: a reason
// a program can test ("QV_Refused") and the command line's message with its
// remedy for the person reading it.
#pragma once

#include <stdexcept>
#include <string>

#include "connection/failure.h"

namespace qv::tango {

inline constexpr char kReasonRefused[] = "QV_Refused";
inline constexpr char kReasonNoAnswer[] = "QV_NoAnswer";
inline constexpr char kReasonLost[] = "QV_Lost";
inline constexpr char kReasonLocalControl[] = "QV_LocalControl";
inline constexpr char kReasonPortError[] = "QV_PortError";
inline constexpr char kReasonOutOfRange[] = "QV_OutOfRange";
inline constexpr char kReasonBusy[] = "QV_Busy";
inline constexpr char kReasonFileError[] = "QV_FileError";
inline constexpr char kReasonStopped[] = "QV_Stopped";

class DeviceError : public std::runtime_error {
public:
    DeviceError(std::string reason, const std::string& message)
        : std::runtime_error(message), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// The reason for a failure of the connection, by what ended the call.
DeviceError ErrorFor(const Failure& failure);

}  // namespace qv::tango
