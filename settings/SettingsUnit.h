// The settings dialog: chooses the serial port and keeps the choice.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "shared_ui/app_context.h"
#include "platform/port_list.h"

class QComboBox;
class QPushButton;

namespace qv {

class TSLDriver;

class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    explicit TSettingsForm(AppContext& context, QWidget* parent = nullptr);

    // The list shows every port with what identifies it; its edit field holds the
    // name that "OK" saves, and the operator may type a path there.
    QComboBox* ComboBox1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* RefreshButton = nullptr;

    // The saved port name; while none is saved, shows the dialog until one is. A
    // port confirmed in this run but not saved (the configuration file could not be
    // written) counts as saved until the program ends.
    std::string GetPortName();
    // Closes the link, lets the operator choose, opens the saved port again.
    void SelectPort(TSLDriver& driver);
    // The program is ending: closes the dialog if it is on screen, and GetPortName
    // no longer waits for a port to be saved.
    void Dismiss();

    // Empties list and adds every serial port the system reports.
    void EnumComPorts(std::vector<PortEntry>& list);
    // Fills and sorts the list and chooses the saved port (each showing).
    void FormShow();
    // Saves the chosen port and closes the dialog.
    void OKButtonClick();
    // Fills the list again, keeping what the edit field holds.
    void RefreshButtonClick();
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
    // The saved port, read while the dialog counts as on screen, so that a missing
    // name reads as empty instead of showing the dialog again.
    std::string SavedPortForList();
    void FillList(const std::string& saved);

    AppContext& context_;
    bool onScreen_ = false;
    bool dismissed_ = false;
    std::optional<std::string> unsavedChoice_;
};

}  // namespace qv
