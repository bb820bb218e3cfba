#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"

namespace morvalen {

// The platform's open-file picker. Answers the chosen path, "" when the user cancelled, or none
// when no dialog could be shown.
class OpenFilePicker {
public:
    virtual ~OpenFilePicker() = default;
    // `extensions` without dots ("mvx", "xml"); empty lets every file through. `filterName` names
    // the filter in the dialog.
    virtual Task<std::optional<std::string>> pickOpenPath(std::string title, std::string filterName,
                                                          std::vector<std::string> extensions) = 0;
};

// The platform's folder picker, with the same answers.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // `initialFolder` may be empty or gone; the picker then starts where the platform chooses.
    virtual Task<std::optional<std::string>> pickFolder(std::string title, std::string initialFolder) = 0;
};

}  // namespace morvalen
