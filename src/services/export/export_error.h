#pragma once

#include <stdexcept>
#include <string>

namespace morvalen {

enum class ExportErrorType { templateNotFound, fileSystem, dataValidation };

std::string toString(ExportErrorType type);  // "ExportErrorType." + the value's name

// What the web export's parts throw and its validator returns.
class ExportError : public std::runtime_error {
public:
    ExportError(ExportErrorType type, std::string message);

    ExportErrorType type() const noexcept { return _type; }
    const std::string& message() const noexcept { return _message; }
    // "ExportError(ExportErrorType.fileSystem): " + message
    std::string toString() const { return what(); }

private:
    ExportErrorType _type;
    std::string _message;
};

// The text form of a failure: an ExportError's own, "Exception: " + the message of any other.
std::string failureText(const std::exception& error);

}  // namespace morvalen
