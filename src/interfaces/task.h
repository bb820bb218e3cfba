#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "exceptions/errors.h"
#include "interfaces/executor.h"

namespace morvalen {

// The one coroutine type of multi-step asynchronous flows (open, save, sign in, solve).
//
// A Task does nothing until it is awaited (co_await of a Task runs it and resumes the awaiter
// when it ends) or started with startTask. Inside, a flow awaits other Tasks, sleepFor(executor,
// d) and runBlocking(executor, fn); each of those resumes it on the executor's thread. An
// exception thrown inside a Task reaches whoever awaits it.
//
// Frames are never leaked: a Task owns its frame until it is started, an awaiting frame owns the
// Tasks it awaits, and a started flow owns itself; a pending wakeup that is dropped without
// running (its executor is destroyed, or the job cancelled) destroys the whole suspended flow.
template <typename T = void>
class Task;

namespace detail {

// What every promise of ours shares, so that a dropped wakeup can find the top of its flow.
struct PromiseBase {
    PromiseBase* parent = nullptr;  // the frame awaiting this one
    std::coroutine_handle<> self;
    bool ownsItself = false;  // the top frame of a started flow
};

template <typename P>
PromiseBase* promiseBaseOf(std::coroutine_handle<P> handle) noexcept {
    if constexpr (std::is_base_of_v<PromiseBase, P>) {
        return &handle.promise();
    } else {
        return nullptr;
    }
}

// The right to resume one suspended frame. Destroyed unused, it destroys the started flow the
// frame belongs to.
class Resumption {
public:
    Resumption(std::coroutine_handle<> handle, PromiseBase* promise) noexcept : _handle(handle), _promise(promise) {}
    ~Resumption();
    Resumption(const Resumption&) = delete;
    Resumption& operator=(const Resumption&) = delete;

    void resume();
    // Forgets the frame without touching it (the wakeup could not be posted).
    void release() noexcept { _handle = nullptr; }

private:
    std::coroutine_handle<> _handle;
    PromiseBase* _promise;
};

template <typename P>
std::shared_ptr<Resumption> makeResumption(std::coroutine_handle<P> handle) {
    return std::make_shared<Resumption>(handle, promiseBaseOf(handle));
}

// Posts the wakeup; if posting fails, the frame is left alone and the failure goes to the awaiter.
void postResumption(Executor& executor, Executor::Duration delay, const std::shared_ptr<Resumption>& resumption);

std::string describeException(const std::exception_ptr& error);
void reportUnobservedFailure(const std::exception_ptr& error);

template <typename T>
class TaskPromise : public PromiseBase {
public:
    template <typename U>
    void return_value(U&& value) {
        _result.template emplace<1>(std::forward<U>(value));
    }
    void unhandled_exception() noexcept { _result.template emplace<2>(std::current_exception()); }
    T takeResult() {
        if (_result.index() == 2) {
            std::rethrow_exception(std::get<2>(_result));
        }
        return std::move(std::get<1>(_result));
    }

    std::coroutine_handle<> continuation;

private:
    std::variant<std::monostate, T, std::exception_ptr> _result;
};

template <>
class TaskPromise<void> : public PromiseBase {
public:
    void return_void() noexcept {}
    void unhandled_exception() noexcept { _error = std::current_exception(); }
    void takeResult() {
        if (_error) {
            std::rethrow_exception(_error);
        }
    }

    std::coroutine_handle<> continuation;

private:
    std::exception_ptr _error;
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
    static_assert(!std::is_reference_v<T>, "Task results are values");

public:
    struct promise_type : detail::TaskPromise<T> {
        Task get_return_object() noexcept {
            const auto handle = std::coroutine_handle<promise_type>::from_promise(*this);
            this->self = handle;
            return Task(handle);
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct FinalAwaiter {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept {
                    const auto next = done.promise().continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return FinalAwaiter{};
        }
    };

    Task() = default;
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            _destroy();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { _destroy(); }

    // True once the coroutine has run to its end (a value or an exception is waiting).
    bool isReady() const noexcept { return _handle && _handle.done(); }
    explicit operator bool() const noexcept { return static_cast<bool>(_handle); }

    // Awaiting runs the task and gives its value (or rethrows its exception). Await it once.
    auto operator co_await() & noexcept { return Awaiter{_handle}; }
    auto operator co_await() && noexcept { return Awaiter{_handle}; }

private:
    using Handle = std::coroutine_handle<promise_type>;

    struct Awaiter {
        Handle handle;

        bool await_ready() const noexcept { return !handle || handle.done(); }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) noexcept {
            handle.promise().continuation = awaiting;
            handle.promise().parent = detail::promiseBaseOf(awaiting);
            return handle;
        }
        T await_resume() {
            if (!handle) {
                throw StateError("Awaited an empty task");
            }
            return handle.promise().takeResult();
        }
    };

    explicit Task(Handle handle) noexcept : _handle(handle) {}
    void _destroy() noexcept {
        if (_handle) {
            std::exchange(_handle, nullptr).destroy();
        }
    }

    Handle _handle;
};

// How a started task ended: its value, or the exception it threw.
template <typename T>
class TaskOutcome {
public:
    static TaskOutcome success(T value) { return TaskOutcome(std::move(value), nullptr); }
    static TaskOutcome failure(std::exception_ptr error) { return TaskOutcome(std::nullopt, std::move(error)); }

    bool ok() const noexcept { return !_error; }
    const std::exception_ptr& error() const noexcept { return _error; }
    // The exception's message ("" when ok).
    std::string errorMessage() const { return _error ? detail::describeException(_error) : std::string(); }
    // The value; rethrows the task's exception when it failed.
    T& value() {
        if (_error) {
            std::rethrow_exception(_error);
        }
        return *_value;
    }

private:
    TaskOutcome(std::optional<T> value, std::exception_ptr error)
        : _value(std::move(value)), _error(std::move(error)) {}
    std::optional<T> _value;
    std::exception_ptr _error;
};

template <>
class TaskOutcome<void> {
public:
    static TaskOutcome success() { return TaskOutcome(nullptr); }
    static TaskOutcome failure(std::exception_ptr error) { return TaskOutcome(std::move(error)); }

    bool ok() const noexcept { return !_error; }
    const std::exception_ptr& error() const noexcept { return _error; }
    std::string errorMessage() const { return _error ? detail::describeException(_error) : std::string(); }
    void value() const {
        if (_error) {
            std::rethrow_exception(_error);
        }
    }

private:
    explicit TaskOutcome(std::exception_ptr error) : _error(std::move(error)) {}
    std::exception_ptr _error;
};

class StartedTask;

// Starts a task fire-and-forget on the calling (executor) thread: it runs at once up to its first
// wait. onDone receives the outcome when it ends and must not throw; without onDone a failure
// is written to the log.
template <typename T>
StartedTask startTask(Task<T> task, std::function<void(TaskOutcome<std::type_identity_t<T>>)> onDone = {});

// Tells whether a started task has ended (it stays false for a flow destroyed while suspended).
class StartedTask {
public:
    bool isDone() const noexcept { return *_done; }

private:
    template <typename T>
    friend StartedTask startTask(Task<T> task, std::function<void(TaskOutcome<std::type_identity_t<T>>)> onDone);
    explicit StartedTask(std::shared_ptr<bool> done) : _done(std::move(done)) {}
    std::shared_ptr<bool> _done;
};

namespace detail {

// The top frame of a started flow: owns the task, reports its outcome, frees itself at the end.
struct StartedFlow {
    struct promise_type : PromiseBase {
        StartedFlow get_return_object() noexcept {
            self = std::coroutine_handle<promise_type>::from_promise(*this);
            ownsItself = true;
            return {};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Only the completion callback can throw here; like a thread's, its exception ends the program.
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

template <typename T>
StartedFlow runStarted(Task<T> task, std::shared_ptr<bool> done, std::function<void(TaskOutcome<T>)> onDone) {
    std::optional<TaskOutcome<T>> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.emplace(TaskOutcome<void>::success());
        } else {
            T value = co_await std::move(task);
            outcome.emplace(TaskOutcome<T>::success(std::move(value)));
        }
    } catch (...) {
        outcome.emplace(TaskOutcome<T>::failure(std::current_exception()));
    }
    *done = true;
    if (onDone) {
        onDone(std::move(*outcome));
    } else if (!outcome->ok()) {
        reportUnobservedFailure(outcome->error());
    }
}

}  // namespace detail

template <typename T>
StartedTask startTask(Task<T> task, std::function<void(TaskOutcome<std::type_identity_t<T>>)> onDone) {
    auto done = std::make_shared<bool>(false);
    detail::runStarted<T>(std::move(task), done, std::move(onDone));
    return StartedTask(std::move(done));
}

// co_await sleepFor(executor, d): resumes on the executor once d has passed. A zero delay still
// lets the jobs already due run first.
class SleepAwaiter {
public:
    SleepAwaiter(Executor& executor, Executor::Duration delay) : _executor(executor), _delay(delay) {}
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> awaiting) {
        detail::postResumption(_executor, _delay, detail::makeResumption(awaiting));
    }
    void await_resume() const noexcept {}

private:
    Executor& _executor;
    Executor::Duration _delay;
};

inline SleepAwaiter sleepFor(Executor& executor, Executor::Duration delay) {
    return SleepAwaiter(executor, delay);
}

// co_await runBlocking(executor, fn): runs fn (blocking I/O, a native solve) on a worker thread
// and resumes on the executor with its result; an exception of fn is rethrown to the awaiter.
// Build the awaiter in a named local first (`auto writing = runBlocking(ex, [..] {..}); co_await
// writing;`): GCC 12 frees a capturing lambda twice when it is a temporary of the co_await
// expression itself, which corrupts the heap.
template <typename Fn>
class BlockingAwaiter {
    using Result = std::invoke_result_t<Fn&>;
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;

public:
    BlockingAwaiter(Executor& executor, Fn fn) : _executor(executor), _fn(std::move(fn)) {}
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> awaiting) {
        const auto resumption = detail::makeResumption(awaiting);
        try {
            // The frame holding this awaiter stays suspended, and so alive, until the result is back.
            _executor.runInBackground([this] { _run(); }, [resumption] { resumption->resume(); });
        } catch (...) {
            resumption->release();
            throw;
        }
    }
    Result await_resume() {
        if (_error) {
            std::rethrow_exception(_error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*_value);
        }
    }

private:
    void _run() noexcept {
        try {
            if constexpr (std::is_void_v<Result>) {
                _fn();
                _value.emplace();
            } else {
                _value.emplace(_fn());
            }
        } catch (...) {
            _error = std::current_exception();
        }
    }

    Executor& _executor;
    Fn _fn;
    std::optional<Stored> _value;
    std::exception_ptr _error;
};

template <typename Fn>
BlockingAwaiter<std::decay_t<Fn>> runBlocking(Executor& executor, Fn&& fn) {
    return BlockingAwaiter<std::decay_t<Fn>>(executor, std::forward<Fn>(fn));
}

}  // namespace morvalen
