// The service mode window: service parameters, optical unit configuration and
// power limit, changed through the main window's poll cycle.
#pragma once

#include <QWidget>

namespace qv {

class TMainForm;

class TServiceModeForm : public QWidget {
    Q_OBJECT

public:
    explicit TServiceModeForm(TMainForm& mainForm, QWidget* parent = nullptr);

    // Copies the optical unit configuration and the power limit into the window.
    void ShowOpticalUnit();

private:
    TMainForm& main_;
};

}  // namespace qv
