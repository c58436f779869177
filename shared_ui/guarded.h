// Every entry point from Qt runs through Guarded: an exception must never unwind
// through Qt's event loop, so it ends the operation and its message is shown in
// the standard error box.
#pragma once

#include <exception>
#include <utility>

#include "dialogs.h"

namespace qv {

template <typename F>
void Guarded(Dialogs& dialogs, F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        try {
            dialogs.ShowError(e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            dialogs.ShowError("Unknown error");
        } catch (...) {
        }
    }
}

}  // namespace qv
