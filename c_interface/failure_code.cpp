/*
 * Sorts the exception being handled into one interface code and its message by throwing it again
 * and catching it by type. The message of a failed open is kept apart, one for each thread, so
 * threads do not overwrite each other's.
 */
#include "failure_code.h"

#include <stdexcept>

#include "connection/failure.h"
#include "platform/errors.h"
#include "quorvantidel.h"

namespace qv::capi {

namespace {

std::int32_t CodeOf(const Failure& failure) {
    // A lost link is told as such whatever code the failure carries.
    if (failure.IsLinkLost()) return QV_ERROR_LOST;
    if (IsStoppedCode(failure.Code())) return QV_ERROR_CANCELLED;
    switch (failure.Code()) {
    case kRefused: return QV_ERROR_REFUSED;
    case kUsage: return QV_ERROR_ARGUMENT;
    case kPortError: return QV_ERROR_PORT;
    case kNoAnswer: return QV_ERROR_NO_ANSWER;
    case kFileError: return QV_ERROR_FILE;
    default: return QV_ERROR_INTERNAL;
    }
}

thread_local std::string tOpenFailure;

}  // namespace

CallOutcome OutcomeOfCurrentException() {
    try {
        // Needs an exception in hand: a bare throw outside a catch ends the program.
        throw;
    } catch (const Failure& failure) {
        return {CodeOf(failure), failure.what()};
    } catch (const EInOutError& error) {
        return {QV_ERROR_FILE, error.what()};
    } catch (const std::exception& error) {
        return {QV_ERROR_INTERNAL, error.what()};
    } catch (...) {
        return {QV_ERROR_INTERNAL, "Unknown failure"};
    }
}

void NoteOpenFailure(const std::string& message) { tOpenFailure = message; }
const std::string& OpenFailure() { return tOpenFailure; }

}  // namespace qv::capi
