/*
 * Writes tagged lines to LogSink and turns exceptions into fixed English texts and suggestions for
 * the user. Exceptions are sorted by their type, and file-system errors further by words in their
 * message. The overloads that take an exception_ptr rethrow it to reach the object inside, then
 * hand that to the overloads taking a plain pointer, so both forms follow the same rules.
 */
#include "utils/error_logger.h"

#include <filesystem>
#include <new>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

void writeTagged(std::string_view component, std::string_view level, std::string_view message) {
    std::string line;
    line.reserve(component.size() + level.size() + message.size() + 4);
    line.append("[").append(component).append("] ").append(level).append(": ").append(message);
    LogSink::write(line);
}

// Our own FileSystemError and the standard library's file-system failures.
bool isFileSystemError(const std::exception& error) {
    return dynamic_cast<const FileSystemError*>(&error) != nullptr ||
           dynamic_cast<const std::filesystem::filesystem_error*>(&error) != nullptr;
}

// Our FormatError, and the JSON parser's own syntax errors, which mean the same to a user.
bool isFormatError(const std::exception& error) {
    return dynamic_cast<const FormatError*>(&error) != nullptr ||
           dynamic_cast<const nlohmann::json::parse_error*>(&error) != nullptr;
}

// The cast also matches classes derived from T, so where one tested type derives from another, the
// order of the tests decides the answer.
template <typename T>
bool is(const std::exception& error) {
    return dynamic_cast<const T*>(&error) != nullptr;
}

// Lower case lets one search word match either spelling: "Permission denied" is found by
// "permission".
std::string lowerMessage(const std::exception& error) {
    return text::toLower(error.what());
}

bool has(const std::string& message, std::string_view part) {
    return message.find(part) != std::string::npos;
}

// Calls f with the exception held by error, or with nullptr when there is none or it is not a
// std::exception.
template <typename F>
auto withException(std::exception_ptr error, F&& f) {
    // An exception_ptr gives no direct access to its object, so it is thrown again and caught. The
    // check comes first because rethrowing a null pointer is undefined.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            // Runs inside the handler, while the exception is certainly alive; f may read through
            // the pointer but must not keep it.
            return f(&e);
        } catch (...) {
        }
    }
    // An empty pointer and a thrown value of a foreign type both end here, so f has to accept
    // nullptr.
    return f(nullptr);
}

}  // namespace

void ErrorLogger::logDebug(std::string_view component, std::string_view message) {
    writeTagged(component, "Debug", message);
}

void ErrorLogger::logInfo(std::string_view component, std::string_view message) {
    writeTagged(component, "Info", message);
}

void ErrorLogger::logWarning(std::string_view component, std::string_view message) {
    writeTagged(component, "Warning", message);
}

void ErrorLogger::logError(std::string_view component, std::string_view operation, const std::exception& error,
                           const std::optional<std::string>& stackTrace) {
    std::string line;
    line.append("[").append(component).append("] Error in ").append(operation).append(": ").append(error.what());
    LogSink::write(line);
    // The trace goes out as a second write of its own, after the error line.
    if (stackTrace) {
        LogSink::write("Stack trace: " + *stackTrace);
    }
}

void ErrorLogger::logError(std::string_view component, std::string_view operation, std::exception_ptr error,
                           const std::optional<std::string>& stackTrace) {
    std::string line;
    line.append("[").append(component).append("] Error in ").append(operation).append(": ").append(errorText(error));
    LogSink::write(line);
    if (stackTrace) {
        LogSink::write("Stack trace: " + *stackTrace);
    }
}

// Takes the text out by rethrowing. Something thrown that is not a std::exception, such as an int,
// has no what() and gets a fixed text instead.
std::string ErrorLogger::errorText(std::exception_ptr error) {
    if (!error) return "null";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// The first matching type decides the text. A null pointer skips all the tests and ends at the
// general text, as does a type that none of them knows.
std::string ErrorLogger::getUserFriendlyMessage(const std::exception* error) {
    if (error != nullptr) {
        if (isFileSystemError(*error)) return _getFileSystemErrorMessage(*error);
        if (isFormatError(*error)) return "File format is invalid or corrupted. Please check the file and try again.";
        if (is<StateError>(*error)) return "Operation failed due to invalid state. Please try again.";
        // Range and index errors are argument errors too.
        if (is<ArgumentError>(*error)) return "Invalid input provided. Please check your data and try again.";
        if (is<TypeError>(*error)) return "Data type mismatch. The file may be corrupted or incompatible.";
        if (is<std::bad_alloc>(*error)) {
            return "Not enough memory to complete this operation. Try closing other applications.";
        }
    }
    return "An unexpected error occurred. Please try again.";
}

std::string ErrorLogger::getUserFriendlyMessage(std::exception_ptr error) {
    // The lambda's parameter type selects the overload for a plain pointer; without that this
    // method would not reach the type tests.
    return withException(error, [](const std::exception* e) { return getUserFriendlyMessage(e); });
}

// Sorts by words in the lowered message, and the first hit wins. "No such file or directory"
// matches "no such file" and is reported as a missing file, while a message with none of the words
// gets the general text at the end.
std::string ErrorLogger::_getFileSystemErrorMessage(const std::exception& error) {
    const std::string message = lowerMessage(error);
    if (has(message, "permission") || has(message, "access denied")) {
        return "Permission denied. Please check file permissions and try again.";
    }
    if (has(message, "not found") || has(message, "no such file")) {
        return "File not found. The file may have been moved or deleted.";
    }
    if (has(message, "already exists")) return "File already exists. Please choose a different name.";
    if (has(message, "disk full") || has(message, "no space")) {
        return "Not enough disk space. Please free up space and try again.";
    }
    if (has(message, "read-only")) return "File is read-only. Please check file permissions.";
    if (has(message, "directory not empty")) return "Directory is not empty. Please remove contents first.";
    return "Could not access file. Please check permissions and try again.";
}

// An empty result means there is no advice to show, which callers must expect even for errors that
// have a specific user text.
std::optional<std::string> ErrorLogger::getActionableSuggestion(const std::exception* error) {
    if (error == nullptr) return std::nullopt;
    if (isFileSystemError(*error)) {
        // Deliberately narrower than the user text: only these three have a useful next step.
        const std::string message = lowerMessage(*error);
        if (has(message, "permission") || has(message, "access denied")) {
            return "Check file permissions or try running as administrator.";
        }
        if (has(message, "not found")) return "Verify the file path and ensure the file exists.";
        if (has(message, "disk full")) return "Free up disk space by deleting unnecessary files.";
        // "No space left on device" ends here: it has a user text of its own but no suggestion.
        return std::nullopt;
    }
    if (isFormatError(*error)) return "Try opening the file in a text editor to check for corruption.";
    if (is<StateError>(*error)) return "Restart the application and try again.";
    // Argument, type and memory errors arrive here, as do unknown types.
    return std::nullopt;
}

std::optional<std::string> ErrorLogger::getActionableSuggestion(std::exception_ptr error) {
    return withException(error, [](const std::exception* e) { return getActionableSuggestion(e); });
}

}  // namespace morvalen
