/*
 * Checks that each LoggingSystem call writes one line with its level's prefix, lower case for
 * errors and capitals for the others, even for an empty message.
 */
#include "utils/logging_system.h"

#include <gtest/gtest.h>

#include "utils/log_sink.h"

namespace morvalen {
namespace {

TEST(LoggingSystem, WritesOnePrefixedLinePerCallInOrder) {
    LogCapture log;
    LoggingSystem::logError("Error adding room: boom");
    LoggingSystem::logWarning("m");
    LoggingSystem::logInfo("");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error: Error adding room: boom", "WARNING: m", "INFO: "}));
}

}  // namespace
}  // namespace morvalen
