// Tests run with a quiet log: every line the code writes to the log is kept while a test runs and
// printed only when the test fails, so a passing run shows the test results alone. A test that
// captures lines itself (LogCapture) still sees them first-hand.

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "utils/log_sink.h"

namespace morvalen::testing_support {
namespace {

class QuietLogListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        {
            std::lock_guard lock(_mutex);
            _lines.clear();
        }
        _previous = LogSink::setWriter([this](std::string_view line) {
            std::lock_guard lock(_mutex);
            _lines.emplace_back(line);
        });
    }

    void OnTestEnd(const ::testing::TestInfo& test) override {
        LogSink::setWriter(std::move(_previous));
        std::vector<std::string> lines;
        {
            std::lock_guard lock(_mutex);
            lines.swap(_lines);
        }
        if (!test.result()->Failed() || lines.empty()) return;
        std::string shown = "[ log of " + std::string(test.test_suite_name()) + "." + test.name() + " ]\n";
        for (const auto& line : lines) shown += "  " + line + "\n";
        std::fputs(shown.c_str(), stderr);
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
    LogSink::Writer _previous;
};

// Installed before main runs the tests; gtest owns and deletes the listener.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new QuietLogListener);
    return true;
}();

}  // namespace
}  // namespace morvalen::testing_support
