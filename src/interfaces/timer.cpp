/*
 * Runs a callback through an executor after a delay, once or repeatedly. The posted job holds a
 * weak_ptr to the shared state and the generation it was posted in, so a late job finds no state
 * or a newer generation and does nothing. Both start methods stop the old run, store their
 * settings and post; a periodic run is a chain in which a firing posts its successor.
 */
#include "interfaces/timer.h"

#include <utility>

#include "exceptions/errors.h"

namespace morvalen {

struct Timer::State {
    Executor* executor = nullptr;
    Executor::Handle handle;
    // Bumped by every start and stop, so a job of an earlier run that still fires is ignored.
    unsigned long long generation = 0;
    Duration interval{};
    bool periodic = false;
    bool active = false;
    // Shared so that the callback being called survives the timer being restarted or destroyed.
    std::shared_ptr<Callback> callback;
};

Timer::Timer(Executor& executor) : _state(std::make_shared<State>()) {
    _state->executor = &executor;
}

Timer::~Timer() {
    if (_state) {
        stop();
    }
}

Timer::Timer(Timer&& other) noexcept : _state(std::move(other._state)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        if (_state) {
            // Cancels this timer's own job before its state is replaced. The job taken over from
            // other keeps running, because it refers to the state and not to the Timer.
            stop();
        }
        _state = std::move(other._state);
    }
    return *this;
}

void Timer::start(Duration delay, Callback callback) {
    if (!callback) {
        throw ArgumentError("Timer callback is empty");
    }
    stop();
    _state->interval = delay;
    _state->periodic = false;
    _state->callback = std::make_shared<Callback>(std::move(callback));
    _state->active = true;
    _schedule(_state);
}

void Timer::startPeriodic(Duration period, Callback callback) {
    if (period <= Duration::zero()) {
        throw ArgumentError("Timer period must be positive");
    }
    if (!callback) {
        throw ArgumentError("Timer callback is empty");
    }
    stop();
    _state->interval = period;
    _state->periodic = true;
    _state->callback = std::make_shared<Callback>(std::move(callback));
    _state->active = true;
    _schedule(_state);
}

void Timer::restart() {
    if (!_state->callback) {
        throw StateError("Timer was never started");
    }
    stop();
    _state->active = true;
    _schedule(_state);
}

// Leaves interval and callback in place, which is what lets restart post them again.
void Timer::stop() {
    State& state = *_state;
    ++state.generation;
    state.active = false;
    if (state.handle) {
        const auto handle = std::exchange(state.handle, {});
        state.executor->cancel(handle);
    }
}

bool Timer::isActive() const {
    return _state && _state->active;
}

void Timer::_schedule(const std::shared_ptr<State>& state) {
    std::weak_ptr<State> weak = state;
    const auto generation = state->generation;
    state->handle = state->executor->postDelayed(state->interval, [weak, generation] { _fire(weak, generation); });
}

void Timer::_fire(const std::weak_ptr<State>& weak, unsigned long long generation) {
    const auto state = weak.lock();
    if (!state || state->generation != generation || !state->active) {
        return;
    }
    // This job is already running, so a stop from inside the callback must find no handle to
    // cancel.
    state->handle = {};
    if (!state->periodic) {
        // Cleared before the call, so isActive is already false inside a one-shot callback.
        state->active = false;
    }
    const auto callback = state->callback;
    (*callback)();
    // The callback may have stopped or restarted the timer, which bumps the generation.
    if (state->periodic && state->active && state->generation == generation) {
        // Posted after the callback returns, so its running time adds to the period: 100 ms with a
        // 30 ms callback gives calls about 130 ms apart.
        _schedule(state);
    }
}

}  // namespace morvalen
