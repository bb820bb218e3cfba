#pragma once

#include <optional>
#include <string>

#include "interfaces/task.h"

namespace morvalen {

// The platform's save-file picker. Answers the chosen path, "" when the user cancelled, or none
// when no dialog could be shown (the two are not always told apart). A proposed name that holds
// a folder ("/some/folder/name") opens the dialog in that folder.
class SaveFilePicker {
public:
    virtual ~SaveFilePicker() = default;
    virtual Task<std::optional<std::string>> pickSavePath(std::string title, std::string proposedName,
                                                          std::string allowedExtension) = 0;
};

}  // namespace morvalen
