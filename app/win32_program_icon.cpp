// Windows: Qt gives every window the icon resource IDI_ICON1 of the .exe (see
// packaging/windows/program.rc.in), the one Explorer shows for the file; an SVG
// would need Qt SVG, which the Windows build does not have.
#include "program_start.h"

namespace qv {

void SetProgramIcon() {}

}  // namespace qv
