// The module's exceptions: quorvantidel.Error and one subclass for each kind of
// failure the command line tells by its exit status, with the command line's
// message:
//   PortError  the port cannot be opened (with the remedy), or holds no supported instrument
//   NoAnswer   the instrument does not answer
//   Refused    the instrument refused, or reported a fault
//   Lost       the instrument went away (unplugged, switched off)
// Anything else (a report that cannot be written) is an Error itself.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "connection/failure.h"

namespace qv::python {

void AddExceptions(pybind11::module_& module);

// Raise the exception for the failure, or the base class with the message.
[[noreturn]] void RaiseFailure(const Failure& failure);
[[noreturn]] void RaiseError(const std::string& message);

}  // namespace qv::python
