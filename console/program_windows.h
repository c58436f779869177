// The program's four windows, created in their order (the main window first, then
// the settings dialog, the service mode window and the self-test window) and made
// known to the main window. The other three belong to the main window: each is a
// window of its own that stays above it, with no task-bar entry of its own, and
// appears over it. Only the main window's closing ends the program.
#pragma once

#include "MainUnit.h"
#include "selftest/SelfTestUnit.h"
#include "service/ServiceModeUnit.h"
#include "settings/SettingsUnit.h"
#include "shared_ui/window_placement.h"

namespace qv {

struct ProgramWindows {
    explicit ProgramWindows(AppContext& context)
        : mainForm(context),
          settingsForm(context, &mainForm),
          serviceModeForm(mainForm, &mainForm),
          selfTestForm(context, &mainForm) {
        mainForm.SettingsForm = &settingsForm;
        mainForm.ServiceModeForm = &serviceModeForm;
        mainForm.SelfTestForm = &selfTestForm;
        for (QWidget* window : {static_cast<QWidget*>(&settingsForm), static_cast<QWidget*>(&serviceModeForm),
                                static_cast<QWidget*>(&selfTestForm)})
            window->setAttribute(Qt::WA_QuitOnClose, false);
        // The settings dialog has a designed place of its own (TSettingsForm).
        CentreOnOwnerAtFirstShowing(serviceModeForm);
        CentreOnOwnerAtFirstShowing(selfTestForm);
    }

    TMainForm mainForm;
    // Declared after the main window, so destroyed before it: each leaves its
    // parent as it goes, and the main window does not destroy it a second time.
    TSettingsForm settingsForm;
    TServiceModeForm serviceModeForm;
    TSelfTestForm selfTestForm;
};

}  // namespace qv
