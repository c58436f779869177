// The status display (placeholder).
#include "MainUnit.h"

namespace qv {

void TMainForm::RefreshDisplay() {}
void TMainForm::DeviceChanged() {}
void TMainForm::ModeChanged() {}
void TMainForm::OpticalUnitChanged() {}
void TMainForm::StatusChanged() {}
void TMainForm::RefreshSwitches() {}
void TMainForm::SetButtonLamp(QPushButton*, const QColor&) {}
void TMainForm::PlaceArrow(QWidget*, TArrow*, bool) {}

}  // namespace qv
