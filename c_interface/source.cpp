/*
 * Runs calls on one connection, one at a time under the call lock, and turns cancels, closes and
 * exceptions into codes. Run and Release share one path and differ in what a closed source or a
 * cancel means to them. A call that ran ends by copying what readers want under the separate info
 * lock, so they need not wait for the port.
 */
#include "source.h"

#include "failure_code.h"
#include "platform/system_serial_port.h"
#include "quorvantidel.h"

namespace qv::capi {

namespace {

constexpr std::chrono::milliseconds kLookEvery{20};
constexpr char kClosedText[] = "The source is closed";
constexpr char kCancelledText[] =
    "Cancelled: the call stopped at its next command and put the instrument back as it found it";

}  // namespace

// Members are built in the order the header declares them, so stop_ exists before the clock and
// the connection that take it, and is destroyed after them.
Source::Source(const ScriptSettings& settings)
    : clock_(stop_),
      timeoutSeconds_(settings.timeoutSeconds),
      connection_(std::make_unique<ScriptConnection>(settings, std::make_unique<SystemSerialPort>(), clock_, stop_)) {
    CopyInfo();
}

void Source::Drop(Source* source) noexcept {
    // fetch_sub gives the count before the subtraction, so 1 means this holder was the last.
    if (source->holders_.fetch_sub(1) == 1) delete source;
}

std::int32_t Source::Run(const Call& call) { return RunLocked(call, WhenClosed::Fail); }

std::int32_t Source::Release(const Call& call) { return RunLocked(call, WhenClosed::Run); }

std::int32_t Source::RunLocked(const Call& call, WhenClosed whenClosed) {
    const bool closedFails = whenClosed == WhenClosed::Fail;
    const std::uint32_t ticket = stop_.Ticket();
    if (closedFails && closing_) return Fail(QV_ERROR_CLOSED, kClosedText);
    std::unique_lock lock(callMutex_, std::defer_lock);
    // A plain lock could not be interrupted, so the wait is cut into 20 ms tries with a look at
    // close and cancel after each; Release just keeps trying.
    while (!lock.try_lock_for(kLookEvery)) {
        if (!closedFails) continue;
        if (closing_) return Fail(QV_ERROR_CLOSED, kClosedText);
        if (stop_.CancelledSince(ticket)) return Fail(QV_ERROR_CANCELLED, "Cancelled while waiting for another call");
    }
    // Under the lock: a call queued behind a close finds the port given back.
    if (closedFails && closing_) return Fail(QV_ERROR_CLOSED, kClosedText);
    // Release takes a fresh ticket, so cancels made before this point do not stop it.
    stop_.Begin(closedFails ? ticket : stop_.Ticket());
    CallOutcome outcome{QV_OK, std::string()};
    try {
        call(*connection_);
    } catch (...) {
        outcome = OutcomeOfCurrentException();
    }
    // Read before unlocking, since the next call's Begin clears the request.
    const bool stopped = stop_.Request().Requested();
    // A close that came during the call and could not wait for its end.
    if (closing_) connection_->Close();
    CopyInfo();
    lock.unlock();
    if (closedFails && closing_) return Fail(QV_ERROR_CLOSED, kClosedText);
    if (closedFails && stopped) return Fail(QV_ERROR_CANCELLED, kCancelledText);
    if (outcome.code != QV_OK) return Fail(outcome.code, outcome.message);
    return QV_OK;
}

void Source::Close() {
    // Set before the cancel, so that a call ended by this cancel finds the source closing and
    // reports closed, not cancelled.
    closing_ = true;
    stop_.Cancel();
    const std::unique_lock lock(callMutex_, kCloseWait);
    // Otherwise the call in flight closes it when it ends. Once is enough.
    if (!lock.owns_lock()) return;
    connection_->Close();
    CopyInfo();
}

std::int32_t Source::Fail(std::int32_t code, const std::string& message) {
    const std::lock_guard lock(infoMutex_);
    lastError_ = message;
    return code;
}

std::string Source::LastError() const {
    const std::lock_guard lock(infoMutex_);
    return lastError_;
}

// Called under the call lock.
void Source::CopyInfo() {
    const ScriptConnection& c = *connection_;
    const std::lock_guard lock(infoMutex_);
    info_.identity = c.Identify();
    info_.port = c.PortName();
    info_.fastReplies = c.FastReplies();
    info_.messages = c.Messages();
}

}  // namespace qv::capi
