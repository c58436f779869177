// The version of the sources, the git revision they were built from and the
// licence, for the programs' --version.
#pragma once

#include <string>

namespace qv {

const char* BuildVersion();   // "0.1"
const char* BuildRevision();  // "git describe" of the sources, or "unknown"

// The SPDX identifier of the programs' licence.
inline constexpr char kLicenceId[] = "GPL-3.0-or-later";

// What --version prints, each line ended by "\n": "<program> 0.1 (revision
// 1a2b3c4)", then the licence and the warranty notice as GNU programs give them.
std::string VersionText(const std::string& program);

}  // namespace qv
