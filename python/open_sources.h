// The Sources a script has opened, so that the interpreter's exit closes every
// one still open: a daemon thread inside a call (a recording) is stopped at its
// next command and the instrument handed back, instead of the process ending
// under it with the instrument left under remote control.
#pragma once

#include <memory>

#include "source.h"

namespace qv::python {

// Notes a Source just opened. Called holding the interpreter.
void NoteOpened(const std::shared_ptr<Source>& source);

// Has the interpreter close the noted Sources at its exit (atexit), each within
// Source::kCloseWait. Called once, as the module is imported.
void CloseAllAtExit();

}  // namespace qv::python
