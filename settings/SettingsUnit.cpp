#include "SettingsUnit.h"

#include "driver/uSLDriverUnit.h"

namespace qv {

TSettingsForm::TSettingsForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {}

std::string TSettingsForm::GetPortName() { return std::string(); }

void TSettingsForm::SelectPort(TSLDriver& driver) { driver.Open(GetPortName()); }

}  // namespace qv
