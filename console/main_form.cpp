// Start-up and shutdown of the main window (placeholder: the layout comes next).
#include "MainUnit.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

namespace qv {

TMainForm::TMainForm(AppContext& context, QWidget* parent) : QWidget(parent), Context(context) {
    Driver = std::make_unique<TSLDriver>(context.port, context.clock, context.host, context.logFileName);
    Driver->FormatSettings = context.locale;
}

TMainForm::~TMainForm() = default;

void TMainForm::FormShow() {}
void TMainForm::FormClose() {}
void TMainForm::CreateControls() {}
void TMainForm::ConnectHandlers() {}
void TMainForm::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
void TMainForm::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }

int TMainForm::Tag(const QPushButton* button) { return button ? button->property("Tag").toInt() : 0; }

}  // namespace qv
