/*
 * Checks the lines ErrorLogger writes and the texts it derives for the user from an exception. The
 * first two tests create a LogCapture, call the logger and compare the captured lines; the others
 * look only at returned texts. The classification test puts each row of a table through both
 * getUserFriendlyMessage and getActionableSuggestion, so the two answers for one error are pinned
 * side by side. Errors mostly travel as std::exception_ptr, which lets a row hold a thrown int or
 * no exception at all.
 */
#include "utils/error_logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

TEST(ErrorLogger, TaggedLines) {
    LogCapture log;
    ErrorLogger::logDebug("WelcomeScreen", "a");
    ErrorLogger::logInfo("WelcomeScreen", "b");
    ErrorLogger::logWarning("CanvasWindowManager", "c");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[WelcomeScreen] Debug: a", "[WelcomeScreen] Info: b",
                                                     "[CanvasWindowManager] Warning: c"}));
}

TEST(ErrorLogger, LogErrorWritesTheTraceOnlyWhenGiven) {
    LogCapture log;
    ErrorLogger::logError("WelcomeScreen", "openFile", FormatError("bad header"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[WelcomeScreen] Error in openFile: bad header"});

    // The capture gathers lines across calls, so it is emptied here; otherwise the comparison of
    // the whole list would still see the first error.
    log.clear();
    ErrorLogger::logError("WelcomeScreen", "loadAppInfo", std::make_exception_ptr(StateError("busy")),
                          std::string("#0 main"));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"[WelcomeScreen] Error in loadAppInfo: busy", "Stack trace: #0 main"}));

    log.clear();
    // A null pointer is logged as the word null. The int 42 is a real exception but has no what(),
    // so it gets a fixed text instead.
    ErrorLogger::logError("X", "op", std::exception_ptr());
    ErrorLogger::logError("X", "op", std::make_exception_ptr(42));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[X] Error in op: null", "[X] Error in op: Unknown exception"}));
}

struct Classified {
    std::exception_ptr error;
    std::string message;
    // Empty when the error has a message but no advice to go with it; the suggestion returned must
    // then be empty too.
    std::optional<std::string> suggestion;
};

TEST(ErrorLogger, UserTextsAndSuggestionsByKind) {
    const std::string fsPermission = "Permission denied. Please check file permissions and try again.";
    const std::string fsNotFound = "File not found. The file may have been moved or deleted.";
    const std::string format = "File format is invalid or corrupted. Please check the file and try again.";
    const std::string invalid = "Invalid input provided. Please check your data and try again.";
    const std::string unexpected = "An unexpected error occurred. Please try again.";
    const std::string checkPermissions = "Check file permissions or try running as administrator.";
    const std::string verifyPath = "Verify the file path and ensure the file exists.";
    const auto none = std::nullopt;
    auto fs = [](const char* m) { return std::make_exception_ptr(FileSystemError(m)); };

    // The rows fix letter case and precedence: ACCESS DENIED matches in capitals, and a text with
    // both "not found" and "permission" counts as a permission problem. Message and suggestion do
    // not match on the same words: "No such file or directory" gets the not-found message without
    // a suggestion, while "Path not found" gets both.
    const std::vector<Classified> cases = {
        {fs("ACCESS DENIED to x"), fsPermission, checkPermissions},
        {fs("not found, permission missing"), fsPermission, checkPermissions},
        {fs("open failed: No such file or directory"), fsNotFound, none},
        {fs("Path not found"), fsNotFound, verifyPath},
        {fs("target already exists"), "File already exists. Please choose a different name.", none},
        {fs("Disk full"), "Not enough disk space. Please free up space and try again.",
         "Free up disk space by deleting unnecessary files."},
        {fs("write: no space left on device"), "Not enough disk space. Please free up space and try again.", none},
        {fs("Read-only file system"), "File is read-only. Please check file permissions.", none},
        {fs("Directory not empty"), "Directory is not empty. Please remove contents first.", none},
        {fs("weird"), "Could not access file. Please check permissions and try again.", none},
        {std::make_exception_ptr(
             std::filesystem::filesystem_error("open", std::make_error_code(std::errc::permission_denied))),
         fsPermission, checkPermissions},
        {std::make_exception_ptr(FormatError("x")), format,
         "Try opening the file in a text editor to check for corruption."},
        {std::make_exception_ptr(StateError("x")), "Operation failed due to invalid state. Please try again.",
         "Restart the application and try again."},
        {std::make_exception_ptr(ArgumentError("x")), invalid, none},
        {std::make_exception_ptr(RangeError("x")), invalid, none},
        {std::make_exception_ptr(IndexError("x")), invalid, none},
        {std::make_exception_ptr(TypeError("x")), "Data type mismatch. The file may be corrupted or incompatible.",
         none},
        {std::make_exception_ptr(std::bad_alloc()),
         "Not enough memory to complete this operation. Try closing other applications.", none},
        {std::make_exception_ptr(std::runtime_error("x")), unexpected, none},
        {std::make_exception_ptr(7), unexpected, none},
        {std::exception_ptr(), unexpected, none},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ErrorLogger::getUserFriendlyMessage(cases[i].error), cases[i].message) << "case " << i;
        EXPECT_EQ(ErrorLogger::getActionableSuggestion(cases[i].error), cases[i].suggestion) << "case " << i;
    }
}

TEST(ErrorLogger, JsonSyntaxErrorsCountAsFormatErrors) {
    try {
        // The unclosed brace makes the parser throw. Should it return instead, FAIL ends the test
        // and prints what was parsed.
        const auto parsed = nlohmann::json::parse("{");
        FAIL() << parsed.dump();
    } catch (const std::exception& e) {
        // The exception is caught by reference, so the pointer still leads to the parser's own
        // error type and the logger can tell it from a plain std::exception.
        EXPECT_EQ(ErrorLogger::getUserFriendlyMessage(&e),
                  "File format is invalid or corrupted. Please check the file and try again.");
    }
    // The cast selects the overload for plain pointers; a bare nullptr would also convert to
    // std::exception_ptr and leave the call ambiguous.
    EXPECT_EQ(ErrorLogger::getUserFriendlyMessage(static_cast<const std::exception*>(nullptr)),
              "An unexpected error occurred. Please try again.");
}

}  // namespace
}  // namespace morvalen
