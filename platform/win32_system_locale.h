// The user's locale as Windows keeps it, for programs without Qt.
#pragma once

#include "formatting.h"

namespace qv {

// The decimal separator, the short date format and the time format of the
// user's locale; a part Windows does not give keeps Locale's default.
Locale SystemLocale();

}  // namespace qv
