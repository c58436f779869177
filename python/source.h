// The instrument as a script holds it (quorvantidel.Source): the connection
// (connection/script_connection.h) with the stop and the clock of a Python
// process. Every call on the instrument goes through Run, which lets the
// script's other threads run meanwhile, lets one call at a time reach the port,
// and turns what went wrong into the module's exceptions.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <exception>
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
    // a callback's exception) that stopped the call, or the module's exception
    // for what failed.
    template <class Call>
    std::invoke_result_t<Call, ScriptConnection&> Run(Call&& call);

    // Reads what the connection knows, without asking the instrument, once no
    // other thread's call is changing it.
    template <class Read>
    std::invoke_result_t<Read, const ScriptConnection&> Peek(Read&& read);

    // Hands the instrument back and gives the port back; later calls raise Error.
    void Close();
    bool Closed() const { return closed_; }

    PythonStop& Stop() { return stop_; }

private:
    [[noreturn]] static void RaiseFor(std::exception_ptr failure);

    PythonStop stop_;
    PollingClock clock_;
    // Kept after Close for as long as the Source: a recording refers to it.
    std::unique_ptr<ScriptConnection> connection_;
    bool closed_ = false;
    std::mutex callMutex_;
    std::atomic<std::thread::id> caller_{};
};

template <class Call>
std::invoke_result_t<Call, ScriptConnection&> Source::Run(Call&& call) {
    using Result = std::invoke_result_t<Call, ScriptConnection&>;
    if (closed_) RaiseError("The Source is closed");
    if (caller_.load() == std::this_thread::get_id())
        RaiseError("The Source is in a call already: a callback of that call cannot use it");
    // Nobody waits for the lock while holding the interpreter, so the holder of
    // the lock may take the interpreter.
    std::unique_lock lock(callMutex_, std::defer_lock);
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    {
        const pybind11::gil_scoped_release released;
        lock.lock();
        {
            const pybind11::gil_scoped_acquire held;
            stop_.Clear();
        }
        caller_ = std::this_thread::get_id();
        try {
            if constexpr (std::is_void_v<Result>) {
                call(*connection_);
                result.emplace(true);
            } else {
                result.emplace(call(*connection_));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        caller_ = std::thread::id();
    }
    stop_.RaiseIfStopped();
    if (failure) RaiseFor(failure);
    if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

template <class Read>
std::invoke_result_t<Read, const ScriptConnection&> Source::Peek(Read&& read) {
    if (closed_) RaiseError("The Source is closed");
    // A callback of this thread's call: the call waits for it.
    if (caller_.load() == std::this_thread::get_id()) return read(std::as_const(*connection_));
    const pybind11::gil_scoped_release released;
    const std::lock_guard lock(callMutex_);
    return read(std::as_const(*connection_));
}

}  // namespace qv::python
