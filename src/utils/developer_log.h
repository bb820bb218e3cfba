#pragma once

#include <functional>
#include <string_view>

namespace morvalen {

// The developer log: trace lines of the model that carry no behaviour and are never shown to
// the user. Separate from the debug console (LogSink); by default the lines are dropped, and a
// developer or a test installs a writer to see them.
class DeveloperLog {
public:
    using Writer = std::function<void(std::string_view line)>;

    DeveloperLog() = delete;

    static void trace(std::string_view line);
    // Whether a writer takes the lines: a caller whose line is dear to build asks first.
    static bool enabled();
    // Replaces the writer; returns the previous one. An empty writer drops the lines again.
    static Writer setWriter(Writer writer);
};

}  // namespace morvalen
