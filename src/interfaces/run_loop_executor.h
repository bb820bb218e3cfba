#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "interfaces/queued_executor.h"

namespace morvalen {

// The real-time executor of headless programs and benches: a queue served by the thread that
// calls run(), sleeping on a condition variable until the next job is due. (The app's executor
// runs on the GLib main loop instead.)
class RunLoopExecutor : public QueuedExecutor {
public:
    RunLoopExecutor() = default;
    // Waits for running workers, then destroys the jobs that never ran.
    ~RunLoopExecutor() override;

    const Clock& clock() const override;

    // Runs jobs on the calling thread as they fall due until stop() is called. An exception of a
    // job propagates out of run(); the jobs still pending stay queued for a later run().
    void run();
    // Makes run() return once the job in progress ends. Any thread; a stop requested while run()
    // is not running makes the next run() return at once.
    void stop();
    // Runs the jobs due now without waiting (the yield hook of a long computation); returns
    // how many ran.
    std::size_t runPending();

private:
    bool _stopRequested = false;
};

}  // namespace morvalen
