#include "ServiceModeUnit.h"

#include "console/MainUnit.h"

namespace qv {

TServiceModeForm::TServiceModeForm(TMainForm& mainForm, QWidget* parent) : QWidget(parent), main_(mainForm) {}

void TServiceModeForm::ShowOpticalUnit() {}

}  // namespace qv
