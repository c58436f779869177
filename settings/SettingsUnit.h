// The settings dialog: chooses the serial port and keeps the choice.
#pragma once

#include <QDialog>

#include <string>

#include "console/app_context.h"

namespace qv {

class TSLDriver;

class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    explicit TSettingsForm(AppContext& context, QWidget* parent = nullptr);

    // The saved port name; while none is saved, shows the dialog until one is.
    std::string GetPortName();
    // Closes the link, lets the operator choose, opens the saved port again.
    void SelectPort(TSLDriver& driver);

private:
    AppContext& context_;
};

}  // namespace qv
