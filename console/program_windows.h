// The program's four windows, created in their order (the main window first, then
// the settings dialog, the service mode window and the self-test window) and made
// known to the main window. Only the main window's closing ends the program.
#pragma once

#include "MainUnit.h"
#include "selftest/SelfTestUnit.h"
#include "service/ServiceModeUnit.h"
#include "settings/SettingsUnit.h"

namespace qv {

struct ProgramWindows {
    explicit ProgramWindows(AppContext& context)
        : mainForm(context), settingsForm(context), serviceModeForm(mainForm), selfTestForm(context) {
        mainForm.SettingsForm = &settingsForm;
        mainForm.ServiceModeForm = &serviceModeForm;
        mainForm.SelfTestForm = &selfTestForm;
        for (QWidget* window : {static_cast<QWidget*>(&settingsForm), static_cast<QWidget*>(&serviceModeForm),
                                static_cast<QWidget*>(&selfTestForm)})
            window->setAttribute(Qt::WA_QuitOnClose, false);
    }

    TMainForm mainForm;
    TSettingsForm settingsForm;
    TServiceModeForm serviceModeForm;
    TSelfTestForm selfTestForm;
};

}  // namespace qv
