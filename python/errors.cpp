/*
 * Creates the module's exception classes and raises them from C++. AddExceptions fills the static
 * pointers at import, and RaiseFailure and RaiseError use them later, so it has to run before
 * either. Both set the interpreter's error state and so need the interpreter held.
 */
#include "errors.h"

namespace py = pybind11;

namespace qv::python {

namespace {

// Made once, when the module is first imported, and kept for the process.
PyObject* gError = nullptr;
PyObject* gPortError = nullptr;
PyObject* gNoAnswer = nullptr;
PyObject* gRefused = nullptr;
PyObject* gLost = nullptr;

PyObject* AddException(py::module_& module, const char* name, PyObject* base, const char* doc) {
    const std::string qualified = "quorvantidel." + std::string(name);
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (!type) throw py::error_already_set();
    module.add_object(name, py::handle(type));  // the module takes its own reference
    // The reference from PyErr_NewExceptionWithDoc stays with the caller's static pointer, so the
    // class outlives its removal from the module by a script.
    return type;
}

[[noreturn]] void Raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

}  // namespace

void AddExceptions(py::module_& module) {
    // Made first: it is the base the four others are given, and a null base would make them plain
    // subclasses of Exception.
    gError = AddException(module, "Error", PyExc_Exception, "Any failure of a call on the instrument.");
    gPortError = AddException(module, "PortError", gError,
                              "The port cannot be opened (the message says why and what to do), or no supported "
                              "instrument answers on it.");
    gNoAnswer = AddException(module, "NoAnswer", gError, "The instrument does not answer.");
    gRefused = AddException(module, "Refused", gError, "The instrument refused the command, or reported a fault.");
    gLost = AddException(module, "Lost", gError,
                         "The instrument went away (unplugged, switched off). The Source finds it again by itself "
                         "once it is back; Source.wait_for_instrument() waits for that.");
}

void RaiseFailure(const Failure& failure) {
    // Asked before the code, so a lost link raises Lost whatever code the failure carries.
    if (failure.IsLinkLost()) Raise(gLost, failure.what());
    switch (failure.Code()) {
    case kRefused: Raise(gRefused, failure.what());
    case kPortError: Raise(gPortError, failure.what());
    case kNoAnswer: Raise(gNoAnswer, failure.what());
    default: Raise(gError, failure.what());
    }
}

void RaiseError(const std::string& message) { Raise(gError, message); }

}  // namespace qv::python
