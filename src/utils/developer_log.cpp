#include "utils/developer_log.h"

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

}  // namespace

void DeveloperLog::trace(std::string_view line) {
    Writer writer;
    {
        std::lock_guard lock(traceMutex());
        writer = traceWriter();
    }
    if (writer) writer(line);
}

DeveloperLog::Writer DeveloperLog::setWriter(Writer writer) {
    std::lock_guard lock(traceMutex());
    Writer previous = std::move(traceWriter());
    traceWriter() = std::move(writer);
    return previous;
}

}  // namespace morvalen
