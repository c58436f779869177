// Windows: a program started in the user's session has the desktop to open its
// window on; Qt's platform plugin reports anything else itself.
#include "display_check.h"

namespace qv {

std::string MissingDisplayMessage() { return std::string(); }

}  // namespace qv
