#pragma once

#include <functional>
#include <memory>

#include "interfaces/executor.h"

namespace morvalen {

// A one-shot or periodic timer on an executor, cancelled when it is destroyed, so an owner that
// goes away never gets a late call. Used on the executor's thread only; the executor must
// outlive it. The callback may stop, restart or start the timer anew, and may destroy it.
// A moved-from timer may only be assigned to or destroyed.
class Timer {
public:
    using Callback = std::function<void()>;
    using Duration = Executor::Duration;

    explicit Timer(Executor& executor);
    ~Timer();
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Calls callback once, delay from now; a running timer is stopped first.
    void start(Duration delay, Callback callback);
    // Calls callback every period, the first time one period from now. Throws ArgumentError for a
    // period that is not positive (it would never let the loop move on).
    void startPeriodic(Duration period, Callback callback);
    // Starts again from now with the last delay or period and callback (a back-up timer that
    // waits for the last change). Throws StateError when the timer was never started.
    void restart();
    void stop();
    // True from start until a one-shot timer fires or the timer is stopped.
    bool isActive() const;

private:
    struct State;
    static void _schedule(const std::shared_ptr<State>& state);
    static void _fire(const std::weak_ptr<State>& weak, unsigned long long generation);

    std::shared_ptr<State> _state;
};

}  // namespace morvalen
