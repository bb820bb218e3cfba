/*
 * Races a delayed job against the task on one shared Completion: whichever completes it first
 * decides the answer, and the loser's call is ignored.
 */
#include "interfaces/completion.h"

namespace morvalen {

namespace {

struct Finished {
    bool inTime = false;
    std::exception_ptr error;
};

}  // namespace

Task<bool> finishesWithin(Executor& executor, Task<void> task, Executor::Duration limit) {
    Completion<Finished> finished(executor);
    const auto timeout = executor.postDelayed(limit, [finished]() mutable { finished.complete(Finished{false, {}}); });
    startTask(std::move(task), [finished, &executor, timeout](TaskOutcome<void> outcome) mutable {
        // After a time-out there is no timer left to cancel and the complete below is ignored,
        // dropping any late exception.
        executor.cancel(timeout);
        finished.complete(Finished{true, outcome.error()});
    });
    auto waiting = finished.wait();
    Finished result = co_await waiting;
    if (result.error) {
        std::rethrow_exception(result.error);
    }
    co_return result.inTime;
}

}  // namespace morvalen
