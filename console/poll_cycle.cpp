// The poll cycle (placeholder).
#include "MainUnit.h"

namespace qv {

void TMainForm::Timer1Timer() {}

}  // namespace qv
