// Waiting for the instrument to report a state a command asked for (an output
// on, a temperature settled), asking it again every 200 ms.
#pragma once

#include <functional>
#include <string>

#include "session.h"

namespace qv {

// Asks with `query` until `reached` holds or the timeout has passed; false when it
// never held. A stop request (Ctrl+C) raises Failure.
bool WaitForState(Session& session, double timeoutSeconds, const std::string& query,
                  const std::function<bool()>& reached);

}  // namespace qv
