#pragma once

#include <optional>
#include <string>

#include "interfaces/task.h"
#include "utils/owned_json.h"

namespace morvalen {

class Executor;
class MessagesHook;

// The platform's save-file picker. Answers the chosen path, "" when the user cancelled, or none
// when no dialog could be shown (the two are not always told apart).
class SaveFilePicker {
public:
    virtual ~SaveFilePicker() = default;
    virtual Task<std::optional<std::string>> pickSavePath(std::string title, std::string proposedName,
                                                          std::string allowedExtension) = 0;
};

struct SaveAsResult {
    std::string path;
};

// Save As: asks for a path and writes the document envelope there atomically, reporting its own
// failures through the messages hook.
class FileDialogService {
public:
    FileDialogService(Executor& executor, MessagesHook& messages, SaveFilePicker& picker)
        : _executor(executor), _messages(messages), _picker(picker) {}

    // The chosen path, or none when nothing was written (cancelled, no picker, a failure already
    // reported). Failures other than file-system ones are thrown.
    Task<std::optional<SaveAsResult>> saveDocumentAs(std::string proposedName, OwnedJson envelope);

private:
    Executor& _executor;
    MessagesHook& _messages;
    SaveFilePicker& _picker;
};

}  // namespace morvalen
