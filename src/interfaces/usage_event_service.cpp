/*
 * Holds the process-wide usage event service behind a mutex, starting with one that drops events.
 */
#include "interfaces/usage_event_service.h"

#include <mutex>
#include <utility>

namespace morvalen {
namespace {

class DroppingUsageEvents final : public UsageEventService {
public:
    void log(std::string_view, const UsageEventFields&) override {}
};

struct UsageRegistry {
    std::mutex mutex;
    std::shared_ptr<UsageEventService> service = std::make_shared<DroppingUsageEvents>();
};

UsageRegistry& registry() {
    static UsageRegistry instance;
    return instance;
}

}  // namespace

std::shared_ptr<UsageEventService> UsageEventService::instance() {
    std::lock_guard lock(registry().mutex);
    // Returns a copy of the pointer made under the lock, so the caller's service stays alive even
    // if another is installed meanwhile.
    return registry().service;
}

void UsageEventService::install(std::shared_ptr<UsageEventService> service) {
    std::lock_guard lock(registry().mutex);
    // A null service puts the dropping one back, so instance does not return null.
    registry().service = service ? std::move(service) : std::make_shared<DroppingUsageEvents>();
}

}  // namespace morvalen
