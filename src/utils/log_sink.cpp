/*
 * Sends each diagnostic line to one process-wide writer, or to standard error when none is set. A
 * mutex guards the writer, while the discard flag is an atomic that can be read without the lock.
 * LogCapture swaps its own writer in and later puts the old one back, so captures must end in
 * reverse order of creation.
 */
#include "utils/log_sink.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace morvalen {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink::Writer& currentWriter() {
    static LogSink::Writer writer;
    return writer;
}

std::atomic<bool>& discarding() {
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

void LogSink::write(std::string_view line) {
    // Copied under the lock but called after its release, so a writer may itself use LogSink
    // without deadlocking.
    Writer writer;
    {
        std::lock_guard lock(sinkMutex());
        writer = currentWriter();
    }
    if (writer) {
        writer(line);
        return;
    }
    std::string text(line);
    text.push_back('\n');
    std::fputs(text.c_str(), stderr);
}

LogSink::Writer LogSink::setWriter(Writer writer) {
    std::lock_guard lock(sinkMutex());
    Writer previous = std::move(currentWriter());
    currentWriter() = std::move(writer);
    discarding().store(false, std::memory_order_relaxed);
    return previous;
}

LogSink::Writer LogSink::discard() {
    std::lock_guard lock(sinkMutex());
    Writer previous = std::move(currentWriter());
    // A do-nothing writer, because an empty one would mean standard error.
    currentWriter() = [](std::string_view) {};
    discarding().store(true, std::memory_order_relaxed);
    return previous;
}

bool LogSink::isDiscarding() noexcept {
    return discarding().load(std::memory_order_relaxed);
}

LogCapture::LogCapture() {
    // The writer holds this object's address, so a capture must stay where it was built.
    _previous = LogSink::setWriter([this](std::string_view line) { _lines.emplace_back(line); });
}

LogCapture::~LogCapture() {
    LogSink::setWriter(std::move(_previous));
}

bool LogCapture::contains(std::string_view line) const {
    return std::find(_lines.begin(), _lines.end(), line) != _lines.end();
}

bool LogCapture::containsSubstring(std::string_view part) const {
    return std::any_of(_lines.begin(), _lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace morvalen
