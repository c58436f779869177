// The version of the sources and the git revision they were built from, for the
// programs' --version.
#pragma once

namespace qv {

const char* BuildVersion();   // "0.1"
const char* BuildRevision();  // "git describe" of the sources, or "unknown"

}  // namespace qv
