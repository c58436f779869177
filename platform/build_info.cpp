/*
 * Turns the version and revision macros into strings in one place, and joins them with the
 * program's name and the licence identifier into the four lines of --version.
 */
#include "build_info.h"

#include "qv_revision.h"

namespace qv {

const char* BuildVersion() { return QV_VERSION; }
const char* BuildRevision() { return QV_REVISION; }

std::string VersionText(const std::string& program) {
    return program + " " + BuildVersion() + " (revision " + BuildRevision() + ")\n" +
           "Licence " + kLicenceId + ": GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace qv
