#pragma once

#include <coroutine>
#include <memory>
#include <vector>

#include "interfaces/executor.h"
#include "interfaces/task.h"

namespace morvalen::testing {

// Holds the flows that await it until open() lets them go on (on the executor). Lets a test
// keep a request in flight as long as it likes, on the virtual clock.
class Gate {
public:
    explicit Gate(Executor& executor) : _executor(executor) {}

    bool isOpen() const { return _open; }
    std::size_t waiting() const { return _waiting.size(); }
    void open() {
        _open = true;
        for (auto& waiting : std::exchange(_waiting, {})) {
            detail::postResumption(_executor, Executor::Duration::zero(), waiting);
        }
    }

    struct Awaiter {
        Gate& gate;
        bool await_ready() const noexcept { return gate._open; }
        template <typename P>
        void await_suspend(std::coroutine_handle<P> handle) {
            gate._waiting.push_back(detail::makeResumption(handle));
        }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{*this}; }

private:
    Executor& _executor;
    bool _open = false;
    std::vector<std::shared_ptr<detail::Resumption>> _waiting;
};

}  // namespace morvalen::testing
