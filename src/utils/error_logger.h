#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen {

// Logger of the application shell: lines tagged with a component name, and the user texts
// that an exception is turned into. Nothing here throws.
class ErrorLogger {
public:
    ErrorLogger() = delete;

    // "[" + component + "] Debug: " + message
    static void logDebug(std::string_view component, std::string_view message);
    // "[" + component + "] Info: " + message
    static void logInfo(std::string_view component, std::string_view message);
    // "[" + component + "] Warning: " + message
    static void logWarning(std::string_view component, std::string_view message);
    // "[" + component + "] Error in " + operation + ": " + the error's text, then, only when a
    // stack trace is given, "Stack trace: " + the trace on a second line.
    static void logError(std::string_view component, std::string_view operation, const std::exception& error,
                         const std::optional<std::string>& stackTrace = std::nullopt);
    // The same for a caught exception of any type; a null pointer writes "null" as the error's text.
    static void logError(std::string_view component, std::string_view operation, std::exception_ptr error,
                         const std::optional<std::string>& stackTrace = std::nullopt);

    // The fixed English text shown to the user for an error; never empty. nullptr means no error object.
    static std::string getUserFriendlyMessage(const std::exception* error);
    static std::string getUserFriendlyMessage(std::exception_ptr error);
    // What the user might do about the error, when something fits.
    static std::optional<std::string> getActionableSuggestion(const std::exception* error);
    static std::optional<std::string> getActionableSuggestion(std::exception_ptr error);

    // The text form of an error as logError writes it.
    static std::string errorText(std::exception_ptr error);

private:
    static std::string _getFileSystemErrorMessage(const std::exception& error);
};

}  // namespace morvalen
