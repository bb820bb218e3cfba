#include "interfaces/executor.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace morvalen {

namespace {

// The threads blocking work runs on. One that finished a job waits a while for the next instead
// of ending: a sleeping thread woken for a job starts it at once, where a new thread on a busy
// machine waits for its turn behind every thread already running (measured on two shared cores:
// about 4 ms a trip against 0.02 ms). A job never waits for another: when no thread is waiting,
// it gets a new one.
class WorkerThreads {
public:
    static WorkerThreads& shared() {
        static const bool childGetsItsOwn = [] {
            // A child process has none of the threads its parent had waiting (and may have a
            // copy of the lock taken): it starts with a set of its own.
            ::pthread_atfork(nullptr, nullptr, [] {
                abandoned() = current();
                current() = new WorkerThreads;
            });
            return true;
        }();
        (void)childGetsItsOwn;
        return *current();
    }

    void run(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            if (_waiting > _jobs.size()) {
                _jobs.push_back(std::move(job));
                _wake.notify_one();
                return;
            }
        }
        std::thread([this, job = std::move(job)]() mutable { _serve(std::move(job)); }).detach();
    }

private:
    // Never destroyed: waiting threads may outlive every static object at exit.
    static WorkerThreads*& current() {
        static WorkerThreads* threads = new WorkerThreads;
        return threads;
    }
    // The parent's set, in a child: kept, as its lock may be held.
    static WorkerThreads*& abandoned() {
        static WorkerThreads* threads = nullptr;
        return threads;
    }

    // Enough for the trips of a save, an open and a back-up at once; more end after their job.
    static constexpr std::size_t keptWaiting = 4;
    static constexpr std::chrono::seconds waitForNext{30};

    void _serve(std::function<void()> job) {
        for (;;) {
            job();
            job = nullptr;  // its captures die before the thread waits
            std::unique_lock lock(_mutex);
            if (_waiting >= keptWaiting) return;
            ++_waiting;
            const bool given = _wake.wait_for(lock, waitForNext, [&] { return !_jobs.empty(); });
            --_waiting;
            if (!given) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    // Threads waiting for a job; each job queued is already promised to one of them.
    std::size_t _waiting = 0;
};

}  // namespace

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
        WorkerThreads::shared().run([this, workers, work = std::move(work), then = std::move(then)]() mutable {
            work();
            work = nullptr;  // the work's captures die on the worker, before the result is handed over
            post(std::move(then));
            // Last touch of the executor: its destructor may go ahead once this returns.
            workers->remove();
        });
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
