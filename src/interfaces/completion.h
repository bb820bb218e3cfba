#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "interfaces/executor.h"
#include "interfaces/task.h"

namespace morvalen {

// A value that arrives later through a callback (a dialog's answer, a timer, a widget's signal),
// awaited by one flow: `co_await completion.wait()` resumes on the executor once complete() has
// been called. The first complete() wins; later ones are ignored. Copies share one state, so the
// callback keeps its own copy. A waiter whose completion is never completed is destroyed with
// the last copy, like any dropped wakeup.
template <typename T>
class Completion {
    // Declared ahead of the members that name it: not every compiler looks it up later in the class.
    struct State {
        explicit State(Executor& e) : executor(e) {}
        Executor& executor;
        std::optional<T> value;
        std::shared_ptr<detail::Resumption> waiter;
    };

public:
    explicit Completion(Executor& executor) : _state(std::make_shared<State>(executor)) {}

    void complete(T value) {
        if (_state->value) {
            return;
        }
        _state->value.emplace(std::move(value));
        if (auto waiter = std::move(_state->waiter)) {
            detail::postResumption(_state->executor, Executor::Duration::zero(), waiter);
        }
    }
    bool isCompleted() const { return _state->value.has_value(); }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<typename Completion::State> state) : _state(std::move(state)) {}
        bool await_ready() const noexcept { return _state->value.has_value(); }
        template <typename P>
        void await_suspend(std::coroutine_handle<P> awaiting) {
            _state->waiter = detail::makeResumption(awaiting);
        }
        T await_resume() { return std::move(*_state->value); }

    private:
        std::shared_ptr<typename Completion::State> _state;
    };

    // Build it in a named local before awaiting it.
    Awaiter wait() const { return Awaiter(_state); }

private:
    std::shared_ptr<State> _state;
};

// Runs task and answers true when it ended within limit (its exception is rethrown), false when
// the limit passed first; the task then goes on by itself and its late outcome is dropped.
Task<bool> finishesWithin(Executor& executor, Task<void> task, Executor::Duration limit);

}  // namespace morvalen
