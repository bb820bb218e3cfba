#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace morvalen {

class Clock;

// The event loop as the core sees it. Everything the core does runs as jobs on one executor
// (the user-interface thread in the app); the GLib main loop, a plain run loop and the tests'
// manual executor implement it.
//
// post, postDelayed and cancel may be called from any thread: workers hand their results back
// that way. Jobs run one at a time on the executor's own thread, in the order they fall due;
// jobs due at the same moment run in the order they were posted.
class Executor {
public:
    using Job = std::function<void()>;
    using Duration = std::chrono::steady_clock::duration;

    // Names one posted job so that it can be cancelled; the empty handle names nothing.
    struct Handle {
        std::uint64_t id = 0;
        explicit operator bool() const { return id != 0; }
        friend bool operator==(Handle, Handle) = default;
    };

    Executor();
    virtual ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Runs job as soon as possible, after the jobs already due.
    virtual Handle post(Job job) = 0;
    // Runs job once delay has passed on this executor's clock (a negative delay counts as 0).
    virtual Handle postDelayed(Duration delay, Job job) = 0;
    // Drops a job that has not started; true when one was dropped. A dropped job is destroyed
    // outside the executor's locks, so its captures may call back into the executor.
    virtual bool cancel(Handle handle) = 0;
    // The clock whose monotonic time decides when delayed jobs fall due.
    virtual const Clock& clock() const = 0;

    // Runs blocking work on a thread of its own, then posts then to this executor; a thread that
    // finished earlier work is woken for it when one is waiting, else a new one starts, so work
    // never waits for other work. work must not throw (an exception escaping a thread ends the
    // program). Destroying the executor waits for such workers first, so a late result never
    // reaches a destroyed executor.
    void runInBackground(Job work, Job then);

protected:
    // Every implementation calls this first in its destructor, while post still works, and then
    // destroys its pending jobs (which frees the coroutine frames they would have resumed).
    void waitForWorkers();

private:
    struct Workers;
    std::shared_ptr<Workers> _workers;
};

}  // namespace morvalen
