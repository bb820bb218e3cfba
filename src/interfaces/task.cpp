#include "interfaces/task.h"

#include "utils/log_sink.h"

namespace morvalen::detail {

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
    if (const auto handle = std::exchange(_handle, nullptr)) {
        handle.resume();
    }
}

void postResumption(Executor& executor, Executor::Duration delay,
                    const std::shared_ptr<Resumption>& resumption) {
    try {
        executor.postDelayed(delay, [resumption] { resumption->resume(); });
    } catch (...) {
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
}

}  // namespace morvalen::detail
