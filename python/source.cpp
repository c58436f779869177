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
    if (connection_ && !closed_) connection_->Close();
}

void Source::Close() {
    if (closed_) return;
    Run([](ScriptConnection& connection) { connection.Close(); });
    closed_ = true;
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
