/*
 * Puts a severity prefix before each message and hands the joined text to LogSink::write, which
 * decides where it goes.
 */
#include "utils/logging_system.h"

#include <string>

#include "utils/log_sink.h"

namespace morvalen {
namespace {

void writePrefixed(std::string_view prefix, std::string_view message) {
    std::string line;
    // Reserving the full length first keeps the two appends from reallocating.
    line.reserve(prefix.size() + message.size());
    line.append(prefix).append(message);
    LogSink::write(line);
}

}  // namespace

void LoggingSystem::logError(std::string_view message) {
    writePrefixed("error: ", message);
}

void LoggingSystem::logWarning(std::string_view message) {
    writePrefixed("WARNING: ", message);
}

void LoggingSystem::logInfo(std::string_view message) {
    writePrefixed("INFO: ", message);
}

}  // namespace morvalen
