// Putting a finished file in place of another in one step, so that readers see
// the old file or the new one and never a half-written one.
#pragma once

#include <string>

namespace qv {

// Moves `from` onto `to`, replacing `to` when it exists. Empty on success, else
// the system's description of the error.
std::string MoveFileOver(const std::string& from, const std::string& to);

}  // namespace qv
