// One instrument held through the C interface (qv_source): a script's
// connection (connection/script_connection.h) with the stop of qv_cancel, and
// what every language binding needs around it:
// - one call at a time reaches the port; another thread's call waits, and a
//   cancel or a close ends its wait;
// - closing stops the call in flight at its next command, waits for it, and
//   hands the instrument back once; a call queued behind the close does not run;
// - what is known without asking the instrument (identity, port, messages,
//   the self-test's progress) is read without waiting for a call;
// - the object lives while anything holds it: the caller's handle until
//   qv_close, each call in progress, each recording until it is stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cancel_stop.h"
#include "connection/polling_clock.h"
#include "connection/script_connection.h"

namespace qv::capi {

// What a binding reads without waiting for a call: a copy made at the end of
// each call, and the self-test's steps as they begin.
struct SourceInfo {
    Identity identity;
    std::string port;
    bool fastReplies = false;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, double>> selftestSteps;  // (step, share done)
    std::vector<std::string> selftestResults;  // UTF-8
    std::vector<std::string> selftestReport;   // UTF-8
};

class Source {
public:
    // How long a close waits for the call in flight to end once it is asked to stop.
    static constexpr std::chrono::seconds kCloseWait{10};

    explicit Source(const ScriptSettings& settings);
    virtual ~Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    using Call = std::function<void(ScriptConnection&)>;
    // Runs call once no other call runs: QV_OK, or the failure's code with its
    // message kept for LastError. QV_ERROR_CLOSED once the source is closed
    // (before the call, while it waited, or during it) and QV_ERROR_CANCELLED
    // when a cancel stopped it.
    std::int32_t Run(const Call& call);
    // The same, also once the source is closed, and not cancelled: what a
    // recording took is given back while no call uses the port.
    std::int32_t Release(const Call& call);

    // Ends what the connection holds open and hands the instrument back; from
    // now on calls give QV_ERROR_CLOSED. The call in flight is stopped and
    // waited for up to kCloseWait; one that takes longer closes the connection
    // itself when it ends.
    void Close();
    void Cancel() noexcept { stop_.Cancel(); }

    // Notes the failure for LastError and returns its code.
    std::int32_t Fail(std::int32_t code, const std::string& message);
    std::string LastError() const;

    template <class Read>
    auto Info(Read&& read) const {
        const std::lock_guard lock(infoMutex_);
        return read(info_);
    }
    template <class Change>
    void ChangeInfo(Change&& change) {
        const std::lock_guard lock(infoMutex_);
        change(info_);
    }
    double TimeoutSeconds() const { return timeoutSeconds_; }

    // The holders: Hold for each, Drop when it lets go; the last one frees it.
    void Hold() noexcept { holders_.fetch_add(1); }
    static void Drop(Source* source) noexcept;

private:
    enum class WhenClosed { Fail, Run };
    std::int32_t RunLocked(const Call& call, WhenClosed whenClosed);
    void CopyInfo();

    CancelStop stop_;
    PollingClock clock_;
    double timeoutSeconds_;
    std::unique_ptr<ScriptConnection> connection_;
    std::timed_mutex callMutex_;
    std::atomic<bool> closing_{false};
    std::atomic<int> holders_{1};  // the caller's handle
    mutable std::mutex infoMutex_;
    SourceInfo info_;
    std::string lastError_;  // guarded by infoMutex_
};

// Holds a source for the length of one function of the interface.
class SourceUse {
public:
    explicit SourceUse(Source& source) : source_(source) { source_.Hold(); }
    ~SourceUse() { Source::Drop(&source_); }
    SourceUse(const SourceUse&) = delete;
    SourceUse& operator=(const SourceUse&) = delete;

private:
    Source& source_;
};

}  // namespace qv::capi

// The type the header declares.
struct qv_source final : qv::capi::Source {
    using Source::Source;
};
