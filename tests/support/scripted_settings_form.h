// The settings dialog with its modal showing played by the test: each showing
// fills the list as the real one does, then runs the script, which acts as the
// operator. A script that does not confirm stands for closing the dialog by its
// close box.
#pragma once

#include <QComboBox>

#include <functional>

#include "settings/SettingsUnit.h"

namespace qv::test {

class ScriptedSettingsForm final : public TSettingsForm {
public:
    using TSettingsForm::TSettingsForm;

    // Chooses the entry (by text; empty: none) and presses "OK".
    void Confirm(const QString& entry) {
        ComboBox1->setCurrentIndex(entry.isEmpty() ? -1 : ComboBox1->findText(entry));
        OKButtonClick();
    }

    int showings = 0;
    std::function<void(ScriptedSettingsForm&)> onShow;

protected:
    void ShowModalDialog() override {
        ++showings;
        FormShow();
        if (onShow) onShow(*this);
    }
};

}  // namespace qv::test
