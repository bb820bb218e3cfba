/*
 * Gives export failures one text form that carries their category, and prefixes other exceptions
 * with "Exception: ".
 */
#include "services/export/export_error.h"

namespace morvalen {

std::string toString(ExportErrorType type) {
    switch (type) {
        case ExportErrorType::templateNotFound:
            return "ExportErrorType.templateNotFound";
        case ExportErrorType::fileSystem:
            return "ExportErrorType.fileSystem";
        case ExportErrorType::dataValidation:
            return "ExportErrorType.dataValidation";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "ExportErrorType.fileSystem";
}

// The base class is initialised first, so the full text is built from message before _message
// takes it over by move.
ExportError::ExportError(ExportErrorType type, std::string message)
    : std::runtime_error("ExportError(" + morvalen::toString(type) + "): " + message),
      _type(type),
      _message(std::move(message)) {}

std::string failureText(const std::exception& error) {
    if (const auto* exportError = dynamic_cast<const ExportError*>(&error)) return exportError->toString();
    return std::string("Exception: ") + error.what();
}

}  // namespace morvalen
