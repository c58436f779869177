// The operator's controls: each sets a request field; the poll cycle sends.
#include "MainUnit.h"

namespace qv {

void TMainForm::SLDsBitBtnClick(QPushButton*) {}

void TMainForm::RemoteBitBtnClick() {
    ModeToggleRequested = true;
    if (!Driver->RemoteMode) PendingSwitchArgument = "?";
}

void TMainForm::ServiceModeButtonClick() {}
void TMainForm::ReportButtonClick() {}
void TMainForm::BitBtn1Click() {}
void TMainForm::SettingsButtonClick() {}
void TMainForm::CloseButtonClick() {}
void TMainForm::SwitchesCheckListBoxClickCheck(QListWidgetItem*) {}
void TMainForm::SwitchesButtonClick() {}
void TMainForm::TrackBar1Change() {}
void TMainForm::Button2Click() {}
void TMainForm::ParametersTabSetChange() {}
void TMainForm::Timer2Timer() {}

}  // namespace qv
