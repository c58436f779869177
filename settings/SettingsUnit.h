// The settings dialog: chooses the serial port and keeps the choice.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "console/app_context.h"

class QComboBox;
class QPushButton;

namespace qv {

class TSLDriver;

class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    explicit TSettingsForm(AppContext& context, QWidget* parent = nullptr);

    QComboBox* ComboBox1 = nullptr;
    QPushButton* OKButton = nullptr;

    // The saved port name; while none is saved, shows the dialog until one is.
    std::string GetPortName();
    // Closes the link, lets the operator choose, opens the saved port again.
    void SelectPort(TSLDriver& driver);

    // Empties list and adds the name of every serial port present.
    void EnumComPorts(std::vector<std::string>& list);
    // Fills and sorts the list and chooses the saved port (each showing).
    void FormShow();
    // Saves the chosen port and closes the dialog.
    void OKButtonClick();
    // Enter in the list acts as "OK".
    void ComboBox1KeyPress(char key);

protected:
    // Shows the dialog modally and returns once it is closed (tests answer it here).
    virtual void ShowModalDialog();
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunModal();
    std::string IniFileName() const;

    AppContext& context_;
    bool onScreen_ = false;
};

}  // namespace qv
