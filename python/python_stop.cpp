/*
 * Stops a long call for a Ctrl+C, a callback's exception or a close. Poll, StopWithPendingError
 * and StopForClose set the request that a running call looks at. An exception is parked in type_,
 * value_ and traceback_ until RaiseIfStopped raises it after the call. Clear readies the object
 * for the next call.
 */
#include "python_stop.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "connection/failure.h"

namespace py = pybind11;

namespace qv::python {

namespace {
constexpr long long kLookEveryMs = 50;
}

void PythonStop::Poll() {
    // Again after a Clear that raced with the close.
    if (closing_) request_.Request();
    if (!polling_ || request_.Requested()) return;
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) StopWithPendingError();
}

bool PythonStop::WaitOrStop(long long ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (Requested()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // Sleeps in short pieces so that a stop is noticed soon: a wait of 120 ms sleeps about 50,
        // 50 and 20 ms, asking Requested() before each.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, kLookEveryMs)));
    }
}

int PythonStop::StoppedCode() const { return StoppedBySignal(SIGINT); }

void PythonStop::StopWithPendingError() {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    // The first reason is the one the script hears of.
    if (!type_) {
        type_ = py::reinterpret_steal<py::object>(type);
        value_ = py::reinterpret_steal<py::object>(value);
        traceback_ = py::reinterpret_steal<py::object>(traceback);
    } else {
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
    }
    request_.Request();
}

void PythonStop::StopForClose() {
    closing_ = true;
    request_.Request();
}

void PythonStop::Clear() {
    if (!closing_) request_.Clear();
    type_ = value_ = traceback_ = py::object();
}

void PythonStop::RaiseIfStopped() {
    if (!request_.Requested()) return;
    if (!type_) {
        // Left to the caller, which reports the closed Source instead of a KeyboardInterrupt.
        if (closing_) return;
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    // PyErr_Restore takes over the references, so release() gives them up and leaves the three
    // members empty.
    PyErr_Restore(type_.release().ptr(), value_.release().ptr(), traceback_.release().ptr());
    throw py::error_already_set();
}

}  // namespace qv::python
