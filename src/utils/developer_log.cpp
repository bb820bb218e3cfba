/*
 * Passes trace lines to a writer held in one process-wide slot. The mutex guards that slot, and an
 * atomic flag mirrors whether it is filled, so that asking costs no lock.
 */
#include "utils/developer_log.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace morvalen {
namespace {

std::mutex& traceMutex() {
    static std::mutex m;
    return m;
}

DeveloperLog::Writer& traceWriter() {
    static DeveloperLog::Writer writer;
    return writer;
}

std::atomic<bool>& traceOn() {
    static std::atomic<bool> on{false};
    return on;
}

}  // namespace

void DeveloperLog::trace(std::string_view line) {
    // Most runs have no writer: no lock and no copy of it for lines nobody reads.
    if (!traceOn().load(std::memory_order_relaxed)) return;
    Writer writer;
    {
        // Copied under the lock but called after it is released, so a writer may itself trace or
        // install another writer without a deadlock.
        std::lock_guard lock(traceMutex());
        writer = traceWriter();
    }
    if (writer) writer(line);
}

bool DeveloperLog::enabled() {
    return traceOn().load(std::memory_order_relaxed);
}

DeveloperLog::Writer DeveloperLog::setWriter(Writer writer) {
    std::lock_guard lock(traceMutex());
    Writer previous = std::move(traceWriter());
    traceOn().store(static_cast<bool>(writer), std::memory_order_relaxed);
    traceWriter() = std::move(writer);
    return previous;
}

}  // namespace morvalen
