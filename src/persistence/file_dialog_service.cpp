/*
 * Runs the Save As flow as one coroutine: the document is serialised and checked before the dialog
 * opens, then the picked path is completed and its directory tested, and the write itself runs
 * through the executor. Each refusal leaves early with an empty result, so only a finished write
 * yields a path.
 */
#include "persistence/file_dialog_service.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "interfaces/messages_hook.h"
#include "persistence/atomic_file.h"
#include "persistence/document_file.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// Follows symbolic links, so a link to a directory counts; a path that cannot be examined gives
// false.
bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Task<std::optional<SaveAsResult>> FileDialogService::saveDocumentAs(std::string proposedName, OwnedJson envelope) {
    // "Plan.MVX" is proposed as "Plan". The size test comes first because the subtraction would
    // wrap around on a shorter name.
    if (proposedName.size() >= 4 && text::toLower(proposedName.substr(proposedName.size() - 4)) == ".mvx") {
        proposedName.resize(proposedName.size() - 4);
    }
    std::string content = envelope ? envelope.get().dump() : std::string("{}");
    // A file the program could not open again is never written.
    if (const auto problem = documentTextProblem(content)) {
        _messages.showError("Cannot save file", unsavableDocumentMessage(*problem));
        co_return std::nullopt;
    }

    // Named locals: a temporary inside a co_await expression is not safe with every compiler.
    auto picking = _picker.pickSavePath("Save Timetable As", proposedName, "mvx");
    const std::optional<std::string> picked = co_await std::move(picking);
    if (!picked) {
        _messages.showWarning("File picker not available",
                              "The file picker dialog did not appear. This can happen when the application lacks "
                              "the permissions to show it.");
        co_return std::nullopt;
    }
    // An empty path means the user cancelled, so it ends silently, unlike the missing value above.
    if (picked->empty()) {
        co_return std::nullopt;
    }
    std::string path = *picked;
    if (!text::endsWith(path, ".mvx")) {
        path += ".mvx";
    }

    const auto slash = path.find_last_of('/');
    // "plan.mvx" gives ".", "/plan.mvx" gives "/" and "/home/plan.mvx" gives "/home".
    const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!isDirectory(directory)) {
        _messages.showError("Invalid path", "The directory does not exist: " + directory);
        co_return std::nullopt;
    }

    // The job owns its path and text, and hands a file error back as a value so that the coroutine
    // can report it after resuming.
    auto work = [path, content = std::move(content)]() -> std::optional<OsFileError> {
        try {
            writeFileAtomically(path, content);
            return std::nullopt;
        } catch (const OsFileError& error) {
            return error;
        }
    };
    auto writing = runBlocking(_executor, std::move(work));
    std::optional<OsFileError> failure = co_await writing;
    if (failure) {
        const char* title = failure->code() == 28   ? "Disk full"
                            : failure->code() == 13 ? "Permission denied"
                                                    : "Cannot save file";
        _messages.showError(title, std::string(failure->what()));
        co_return std::nullopt;
    }
    co_return SaveAsResult{path};
}

}  // namespace morvalen
