/*
 * Maps a connection failure to a reason, keeping its message. A lost link and then a stop are
 * tested before the switch, so they win over the code's own case; codes without a case count as
 * port errors.
 */
#include "device_error.h"

namespace qv::tango {

DeviceError ErrorFor(const Failure& failure) {
    const std::string message = failure.what();
    if (failure.IsLinkLost()) return {kReasonLost, message};
    if (IsStoppedCode(failure.Code())) return {kReasonStopped, message};
    switch (failure.Code()) {
        case kRefused: return {kReasonRefused, message};
        case kNoAnswer: return {kReasonNoAnswer, message};
        case kUsage: return {kReasonOutOfRange, message};
        case kFileError: return {kReasonFileError, message};
        default: return {kReasonPortError, message};
    }
}

}  // namespace qv::tango
