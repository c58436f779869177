#include "SelfTestUnit.h"

namespace qv {

TSelfTestForm::TSelfTestForm(AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {}

void TSelfTestForm::Button1Click() { TestFinished = true; }

}  // namespace qv
