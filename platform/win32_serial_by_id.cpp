// Windows has no links named after the device: a USB instrument keeps its COM
// number on the same USB socket, so the COM name is the name to save.
#include "serial_by_id.h"

namespace qv {

std::string StableLinkFor(const std::string&, const std::string&) { return std::string(); }

}  // namespace qv
