#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen {

// The one place diagnostic lines go. By default standard error; tests install a capture.
class LogSink {
public:
    using Writer = std::function<void(std::string_view line)>;

    // Writes one line (no trailing newline expected).
    static void write(std::string_view line);
    // Replaces the writer; returns the previous one. An empty writer restores standard error.
    static Writer setWriter(Writer writer);
    // Drops every line from now on, until the next setWriter; returns the previous writer.
    static Writer discard();
    // True while lines are dropped: whoever builds many lines only to write them may skip them.
    static bool isDiscarding() noexcept;
};

// Captures every line written while it lives (tests), then restores the previous writer.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const noexcept { return _lines; }
    bool contains(std::string_view line) const;
    bool containsSubstring(std::string_view part) const;
    void clear() { _lines.clear(); }

private:
    std::vector<std::string> _lines;
    LogSink::Writer _previous;
};

}  // namespace morvalen
