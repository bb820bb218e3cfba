#pragma once

#include <functional>
#include <mutex>

#include "interfaces/delayed_queue.h"
#include "interfaces/executor.h"

typedef struct _GSource GSource;

namespace morvalen {

// The core's executor on the GLib main loop of the user-interface thread: jobs run from a main
// loop source as they fall due; posts from workers wake the loop. An exception that escapes a
// job goes to the error handler (the program's one handler of unexpected errors), never further.
class GlibExecutor : public Executor {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    GlibExecutor();
    ~GlibExecutor() override;

    Handle post(Job job) override;
    Handle postDelayed(Duration delay, Job job) override;
    bool cancel(Handle handle) override;
    const Clock& clock() const override;

    void setErrorHandler(ErrorHandler handler) { _errorHandler = std::move(handler); }
    // Runs the jobs due now (the solver's yield hook also lets GTK handle its pending events).
    std::size_t runPending();

private:
    friend struct GlibExecutorSource;
    std::optional<Duration> _nextDue() const;
    void _runDue();

    mutable std::mutex _mutex;
    DelayedQueue _queue;
    GSource* _source = nullptr;
    ErrorHandler _errorHandler;
};

// Lets GTK handle its pending events from inside a long computation.
void pumpPendingEvents();

}  // namespace morvalen
