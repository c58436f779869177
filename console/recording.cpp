// Parameter recording (placeholder).
#include "MainUnit.h"

namespace qv {

void TMainForm::Edit1Change() {}
void TMainForm::CheckBox1Click() {}
void TMainForm::Timer3Timer() {}

}  // namespace qv
