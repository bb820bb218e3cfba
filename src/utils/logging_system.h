#pragma once

#include <string_view>

namespace morvalen {

// The model's logger: recoverable faults of the school model, sessions and wizards.
// One call writes one line to the debug output; nothing is filtered or kept, nothing throws.
class LoggingSystem {
public:
    LoggingSystem() = delete;

    // "error: " + message
    static void logError(std::string_view message);
    // "WARNING: " + message
    static void logWarning(std::string_view message);
    // "INFO: " + message
    static void logInfo(std::string_view message);
};

}  // namespace morvalen
