#pragma once

#include <optional>
#include <string>

#include "interfaces/save_file_picker.h"
#include "interfaces/task.h"
#include "utils/owned_json.h"

namespace morvalen {

class Executor;
class MessagesHook;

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
