#include "open_sources.h"

#include <algorithm>
#include <vector>

namespace py = pybind11;

namespace qv::python {

namespace {

// Guarded by the interpreter. Weak: a Source the script let go of is closed by then.
std::vector<std::weak_ptr<Source>> gOpened;

void CloseAll() {
    // A copy: closing lets other threads run, and they may open more.
    const std::vector<std::weak_ptr<Source>> opened = gOpened;
    for (const std::weak_ptr<Source>& noted : opened)
        if (const std::shared_ptr<Source> source = noted.lock()) source->Close();
}

}  // namespace

void NoteOpened(const std::shared_ptr<Source>& source) {
    gOpened.erase(std::remove_if(gOpened.begin(), gOpened.end(), [](const auto& s) { return s.expired(); }),
                  gOpened.end());
    gOpened.push_back(source);
}

void CloseAllAtExit() { py::module_::import("atexit").attr("register")(py::cpp_function(&CloseAll)); }

}  // namespace qv::python
