// Windows: the COM ports Windows' device list names, as the command line lists
// them; Windows tells no USB serial number here, so a port that comes back under
// another name is found again only by its name.
#include "system_port_lister.h"

#include "platform/win32_port_list.h"

namespace qv {

std::vector<PortEntry> SystemPortLister::ListPorts() { return Win32PortLister().ListPorts(); }

}  // namespace qv
