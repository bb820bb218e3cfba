#include "interfaces/executor.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace morvalen {

struct Executor::Workers {
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;

    void add() {
        std::lock_guard lock(mutex);
        ++running;
    }
    void remove() {
        std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
    }
};

Executor::Executor() : _workers(std::make_shared<Workers>()) {}

Executor::~Executor() = default;

void Executor::runInBackground(Job work, Job then) {
    auto workers = _workers;
    workers->add();
    try {
        std::thread([this, workers, work = std::move(work), then = std::move(then)]() mutable {
            work();
            work = nullptr;  // the work's captures die on the worker, before the result is handed over
            post(std::move(then));
            // Last touch of the executor: its destructor may go ahead once this returns.
            workers->remove();
        }).detach();
    } catch (...) {
        workers->remove();
        throw;
    }
}

void Executor::waitForWorkers() {
    std::unique_lock lock(_workers->mutex);
    _workers->finished.wait(lock, [&] { return _workers->running == 0; });
}

}  // namespace morvalen
