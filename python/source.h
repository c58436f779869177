// The instrument as a script holds it (quorvantidel.Source): the connection
// (connection/script_connection.h) with the stop and the clock of a Python
// process. Every call on the instrument goes through Run, which lets the
// script's other threads run meanwhile, lets one call at a time reach the port,
// and turns what went wrong into the module's exceptions. Closing stops the
// call in flight, so that a script's other thread cannot keep the instrument.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "connection/polling_clock.h"
#include "connection/script_connection.h"
#include "errors.h"
#include "python_stop.h"

namespace qv::python {

class Source {
public:
    // How long a close waits for the call in flight to end, after asking it to
    // stop at its next command (it may have to put the instrument back first).
    static constexpr std::chrono::seconds kCloseWait{10};

    // Opens the port and identifies the instrument. Raises the module's exceptions.
    // fastReplies: none leaves them to the configuration file.
    Source(const std::optional<std::string>& port, const std::optional<std::string>& config, double timeoutSeconds,
           std::optional<bool> fastReplies);
    // Hands the instrument back, as close does.
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Runs call(connection) without the interpreter: the script's other threads
    // run meanwhile, and a Ctrl+C stops the call at its next command. One call at
    // a time reaches the port; the thread of a call that is running (its
    // callback) cannot start another. Raised afterwards: the KeyboardInterrupt (or
    // a callback's exception) that stopped the call, Error when the Source is
    // closed (before the call or during it), or the module's exception for what
    // failed.
    template <class Call>
    std::invoke_result_t<Call, ScriptConnection&> Run(Call&& call);
    // Runs call(connection) as Run does, also once the Source is closed: what a
    // script lets go of (a recording) is released while no call uses the port.
    void Release(const std::function<void(ScriptConnection&)>& call);

    // Reads what the connection knows, without asking the instrument, once no
    // other thread's call is changing it.
    template <class Read>
    std::invoke_result_t<Read, const ScriptConnection&> Peek(Read&& read);

    // Ends what the connection holds open, hands the instrument back and gives
    // the port back; later calls raise Error. From another thread than the
    // call in flight's, that call is stopped at its next command and waited for
    // up to kCloseWait; one that takes longer (or the call whose callback
    // closes) closes the connection itself when it ends.
    void Close();
    bool Closed() const { return closing_; }

    PythonStop& Stop() { return stop_; }

private:
    enum class WhenClosed { Raise, Run };
    // Run's work, under the lock; raises as Run does.
    void RunLocked(const std::function<void(ScriptConnection&)>& call, WhenClosed whenClosed);
    [[noreturn]] static void RaiseFor(std::exception_ptr failure);
    bool CallingThread() const { return caller_.load() == std::this_thread::get_id(); }

    PythonStop stop_;
    PollingClock clock_;
    // Kept after Close for as long as the Source: a recording refers to it.
    std::unique_ptr<ScriptConnection> connection_;
    std::atomic<bool> closing_{false};  // close() was called: no call starts any more
    std::timed_mutex callMutex_;
    std::atomic<std::thread::id> caller_{};
};

template <class Call>
std::invoke_result_t<Call, ScriptConnection&> Source::Run(Call&& call) {
    using Result = std::invoke_result_t<Call, ScriptConnection&>;
    if constexpr (std::is_void_v<Result>) {
        RunLocked([&](ScriptConnection& connection) { call(connection); }, WhenClosed::Raise);
    } else {
        std::optional<Result> result;
        RunLocked([&](ScriptConnection& connection) { result.emplace(call(connection)); }, WhenClosed::Raise);
        return std::move(*result);
    }
}

template <class Read>
std::invoke_result_t<Read, const ScriptConnection&> Source::Peek(Read&& read) {
    if (closing_) RaiseError("The Source is closed");
    // A callback of this thread's call: the call waits for it.
    if (CallingThread()) return read(std::as_const(*connection_));
    const pybind11::gil_scoped_release released;
    const std::lock_guard lock(callMutex_);
    return read(std::as_const(*connection_));
}

}  // namespace qv::python
