// The modal boxes the windows show, behind one seam so that tests can answer them.
#pragma once

#include <string>

namespace qv {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box with the text and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The standard error box for an error that ended an operation.
    virtual void ShowError(const std::string& text) = 0;
    // A confirmation box with OK and Cancel; true for OK.
    virtual bool Confirm(const std::string& text) = 0;
    // An input box: caption, prompt, one line of text; true when OK was pressed
    // (value then holds the text), false on Cancel (value unchanged).
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // A save-file dialog; returns the chosen path, empty when cancelled. filter is
    // in the form "name|pattern|name|pattern".
    virtual std::string SaveFileName(const std::string& filter, const std::string& defaultExt) = 0;
    // An open-file dialog starting in the folder; returns the chosen path, empty
    // when cancelled. filter as for SaveFileName.
    virtual std::string OpenFileName(const std::string& filter, const std::string& folder) = 0;
};

}  // namespace qv
