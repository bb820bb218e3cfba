/*
 * Keeps the process-wide upload service and opt-out hook in one mutex-guarded registry. Callers
 * get a shared pointer to the service, so one they hold stays alive after another is installed.
 */
#include "interfaces/solver_upload_service.h"

#include <mutex>
#include <utility>

namespace morvalen {
namespace {

struct UploadRegistry {
    std::mutex mutex;
    std::shared_ptr<SolverUploadService> service;
    std::function<bool()> optOutHook;
};

UploadRegistry& registry() {
    // Built on first use, so installing during static initialisation works too.
    static UploadRegistry instance;
    return instance;
}

}  // namespace

std::string SolverUploadResult::toString() const {
    return succeeded ? "SolverUploadResult(ok, id=" + id + ")" : "SolverUploadResult(fail, error=" + error + ")";
}

std::shared_ptr<SolverUploadService> SolverUploadService::installed() {
    std::lock_guard lock(registry().mutex);
    return registry().service;
}

void SolverUploadService::install(std::shared_ptr<SolverUploadService> service) {
    std::lock_guard lock(registry().mutex);
    registry().service = std::move(service);
}

bool SolverUploadService::isOptedOut() {
    std::function<bool()> hook;
    {
        std::lock_guard lock(registry().mutex);
        // Copied under the lock and called outside it, so a hook may call back into this class
        // without deadlock.
        hook = registry().optOutHook;
    }
    if (!hook) {
        return false;
    }
    try {
        return hook();
    } catch (...) {
        return false;
    }
}

void SolverUploadService::setOptOutHook(std::function<bool()> hook) {
    std::lock_guard lock(registry().mutex);
    registry().optOutHook = std::move(hook);
}

}  // namespace morvalen
