/*
 * Waits through the inherited WaitLookingForStop and passes its answer on unchanged.
 */
#include "poller_stop.h"

namespace qv::tango {

bool PollerStop::WaitOrStop(long long ms) { return WaitLookingForStop(ms); }

}  // namespace qv::tango
