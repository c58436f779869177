// What every function of the interface does around its work: no exception
// leaves it, the source is held while it runs, and a failure leaves its message
// for qv_last_error.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "failure_code.h"
#include "quorvantidel.h"
#include "source.h"
#include "text_buffer.h"

namespace qv::capi {

template <class Body>
std::int32_t WithSource(qv_source* source, Body&& body) noexcept {
    if (!source) return QV_ERROR_ARGUMENT;
    const SourceUse use(*source);
    try {
        return body(static_cast<Source&>(*source));
    } catch (...) {
        const CallOutcome outcome = OutcomeOfCurrentException();
        return source->Fail(outcome.code, outcome.message);
    }
}

// A text into the caller's buffer, with a message when it does not fit.
inline std::int32_t GiveText(Source& source, const std::string& text, char* buffer, std::int32_t size) {
    const std::int32_t code = CopyText(text, buffer, size);
    if (code == QV_ERROR_BUFFER)
        return source.Fail(code, "The text needs " + std::to_string(text.size() + 1) + " bytes; the buffer has " +
                                     std::to_string(size));
    if (code != QV_OK) return source.Fail(code, "No buffer given for the text");
    return QV_OK;
}

inline std::int32_t NoPlaceFor(Source& source, const char* what) {
    return source.Fail(QV_ERROR_ARGUMENT, std::string("No place given for ") + what);
}

// Every number from outside is checked before it becomes a duration.
inline bool IsFinite(double value) { return std::isfinite(value); }

}  // namespace qv::capi
