/*
 * Handles how suspended flows are woken or dropped, and where failures of started tasks go. A
 * posted job shares a Resumption: running the job resumes the frame, while dropping it unused
 * tears down the whole started flow.
 */
#include "interfaces/task.h"

#include <mutex>

#include "interfaces/unobserved_failures.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

std::mutex& unobservedMutex() {
    static std::mutex mutex;
    return mutex;
}

UnobservedFailureHandler& unobservedHandler() {
    static UnobservedFailureHandler handler;
    return handler;
}

}  // namespace

void setUnobservedFailureHandler(UnobservedFailureHandler handler) {
    std::lock_guard lock(unobservedMutex());
    unobservedHandler() = std::move(handler);
}

}  // namespace morvalen

namespace morvalen::detail {

// With a started flow awaiting A, and A awaiting B, a wakeup dropped in B climbs from B through A
// to the started frame and destroys that. If the top frame is not a started flow, it is left to
// the Task that owns it.
Resumption::~Resumption() {
    if (!_handle || !_promise) {
        return;
    }
    _handle = nullptr;
    PromiseBase* top = _promise;
    while (top->parent) {
        top = top->parent;
    }
    // Destroying the top frame destroys the tasks it awaits, down to the one that was waiting here.
    if (top->ownsItself) {
        top->self.destroy();
    }
}

void Resumption::resume() {
    // Cleared before resuming, because the frame may finish and be freed during the call, and the
    // destructor must not touch it again.
    if (const auto handle = std::exchange(_handle, nullptr)) {
        handle.resume();
    }
}

void postResumption(Executor& executor, Executor::Duration delay, const std::shared_ptr<Resumption>& resumption) {
    try {
        executor.postDelayed(delay, [resumption] { resumption->resume(); });
    } catch (...) {
        // Without this, dropping the last reference would destroy the very flow that is to receive
        // the exception.
        resumption->release();
        throw;
    }
}

std::string describeException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void reportUnobservedFailure(const std::exception_ptr& error) {
    LogSink::write("Unhandled exception in started task: " + describeException(error));
    UnobservedFailureHandler handler;
    {
        std::lock_guard lock(unobservedMutex());
        // Copied so that the handler runs unlocked and may itself install another.
        handler = unobservedHandler();
    }
    if (handler) {
        try {
            handler(error);
        } catch (...) {
            // The crash reporter never raises; whatever it did is not the task's business.
        }
    }
}

}  // namespace morvalen::detail
