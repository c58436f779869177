// The real modal boxes: message, error and confirmation boxes, the input box and
// the save dialog, each over the window that is active.
#pragma once

#include "dialogs.h"

namespace qv {

class QtDialogs final : public Dialogs {
public:
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    std::string SaveFileName(const std::string& filter, const std::string& defaultExt) override;
    std::string OpenFileName(const std::string& filter, const std::string& folder) override;
};

// Closes every modal box and dialog that is open, the newest first, as Escape
// would: a run that waits on one of them (a notice, the save dialog) goes on.
// Stops at a box that refuses to close.
void CloseOpenBoxes();

// "name|pattern|name|pattern" as a file dialog filter: "name (pattern);;name (pattern)".
std::string FileDialogFilter(const std::string& filter);

}  // namespace qv
