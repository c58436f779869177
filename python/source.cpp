#include "source.h"

#include "connection/failure.h"
#include "errors.h"
#include "platform/system_serial_port.h"

namespace py = pybind11;

namespace qv::python {

Source::Source(const std::optional<std::string>& port, const std::optional<std::string>& config, double timeoutSeconds,
               std::optional<bool> fastReplies)
    : clock_(stop_) {
    // The module's own file tells where the programs and their files are.
    const auto moduleFile = py::module_::import("quorvantidel").attr("__file__").cast<std::string>();
    ScriptSettings settings;
    try {
        settings = ScriptSettingsFor(port, config, timeoutSeconds, fastReplies, moduleFile);
    } catch (const Failure& failure) {
        RaiseFailure(failure);
    }
    connection_ = std::make_unique<ScriptConnection>(settings, std::make_unique<SystemSerialPort>(), clock_, stop_);
    Run([](ScriptConnection& connection) { connection.Open(); });
}

Source::~Source() {
    // A Ctrl+C now has no call left to stop.
    stop_.StopPolling();
    if (connection_) connection_->Close();
}

void Source::Close() {
    closing_ = true;
    stop_.StopForClose();
    // Its callback: the call closes the connection once it has put the instrument back.
    if (CallingThread()) return;
    const py::gil_scoped_release released;
    const std::unique_lock lock(callMutex_, kCloseWait);
    // Otherwise the call in flight closes it when it ends. Once is enough.
    if (lock.owns_lock()) connection_->Close();
}

void Source::Release(const std::function<void(ScriptConnection&)>& call) { RunLocked(call, WhenClosed::Run); }

void Source::RunLocked(const std::function<void(ScriptConnection&)>& call, WhenClosed whenClosed) {
    const auto closedIsNews = [&] { return whenClosed == WhenClosed::Raise && closing_; };
    if (closedIsNews()) RaiseError("The Source is closed");
    if (CallingThread()) RaiseError("The Source is in a call already: a callback of that call cannot use it");
    // Nobody waits for the lock while holding the interpreter, so the holder of
    // the lock may take the interpreter.
    std::unique_lock lock(callMutex_, std::defer_lock);
    std::exception_ptr failure;
    {
        const py::gil_scoped_release released;
        lock.lock();
        // Not when queued behind a close: the port is given back, or about to be.
        if (!closedIsNews()) {
            {
                const py::gil_scoped_acquire held;
                stop_.Clear();
            }
            caller_ = std::this_thread::get_id();
            try {
                call(*connection_);
            } catch (...) {
                failure = std::current_exception();
            }
            caller_ = std::thread::id();
        }
        // A close that came during the call and could not wait for its end.
        if (closing_) connection_->Close();
    }
    stop_.RaiseIfStopped();
    // Closed before the call began, or during it (which stopped it).
    if (closedIsNews()) RaiseError("The Source is closed");
    if (failure) RaiseFor(failure);
}

void Source::RaiseFor(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        RaiseFailure(f);
    } catch (const py::error_already_set&) {
        throw;
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
    RaiseError("Unknown failure");
}

}  // namespace qv::python
