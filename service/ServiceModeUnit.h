// The service mode window: service parameters, optical unit configuration and
// power limit, changed through the main window's poll cycle. The window never
// touches the port: every command goes into the main window's
// PendingServiceCommand, and the replies come back through the driver's events.
#pragma once

#include <QWidget>

#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

class TMainForm;
class TRadioGroup;
class TValueListEditor;

class TServiceModeForm : public QWidget {
    Q_OBJECT

public:
    // A window of its own, also with a parent (the main window, which it stays above).
    explicit TServiceModeForm(TMainForm& mainForm, QWidget* parent = nullptr);
    ~TServiceModeForm() override;

    // --- operations ---
    void FormCreate();
    void FormShow();
    void FormClose();
    // Copies the optical unit configuration and the power limit into the window.
    void ShowOpticalUnit();
    // Copies the chosen SLD's service parameters into the grid.
    void ShowParametrs();
    // One step of "Get Data": shows what came, then asks for the next parameter.
    void RequestNextParametr();
    void PowerLimitChanged();

    // --- control handlers ---
    void GetParamDataButtonClick();
    void ValueListEditor1EditButtonClick();
    void ValueListEditor1KeyPress(char Key);
    void RadioGroup1Click();
    void Button1Click();
    void SetOUConfigurationButtonClick();
    void SaveButtonClick();
    void BitBtn1Click();
    void LocalButtonClick();

    // The SLD chosen in RadioGroup1, 1..4; 0 while none is chosen.
    int ChosenSld() const;

    // --- controls (names as objectName) ---
    QPushButton* BitBtn1 = nullptr;
    QGroupBox* OpticalUnitGroupBox = nullptr;
    QListWidget* OpticalUnitTypeCheckListBox = nullptr;
    QLineEdit* ouWavelengthEdit = nullptr;
    QLineEdit* ouFvEdit = nullptr;
    QLineEdit* OuSerialEdit = nullptr;
    QPushButton* SetOUConfigurationButton = nullptr;
    TValueListEditor* ValueListEditor1 = nullptr;
    QPushButton* GetParamDataButton = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* PowerLimitLabel = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* LocalButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Only the closes of the window itself (the "Local" button, the close box) come
    // here; the main window hides it with setVisible, which runs no FormClose.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    // An input box captioned after the main window; false on Cancel.
    bool AskFor(const std::string& prompt, std::string& value);
    void Queue(const std::string& command);

    // What a decoded service parameter reply runs: the next step of "Get Data"
    // while it goes on, then only the redraw. The driver's event stays bound to
    // ParametrChanged, so that no step replaces the callback it is running in.
    enum class ParametrHook { RequestNextParametr, ShowParametrs };
    void ParametrChanged();

    TMainForm& main_;
    int RequestedParametr = 0;
    ParametrHook parametrHook_ = ParametrHook::ShowParametrs;
};

}  // namespace qv
