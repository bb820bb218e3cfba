#pragma once

#include <functional>
#include <utility>

#include "exceptions/errors.h"

namespace morvalen {

// Called by long synchronous computations (solver passes, graph building) at their fixed yield
// points. The app's hook runs the pending events of the main loop so the window stays alive;
// the default does nothing; a test's hook counts calls or stops the run by throwing.
class YieldHook {
public:
    using Function = std::function<void()>;

    YieldHook() = default;
    explicit YieldHook(Function function) : _function(std::move(function)) {}

    void operator()() const {
        if (_function) {
            _function();
        }
    }
    bool doesNothing() const { return !_function; }

private:
    Function _function;
};

// Thrown by a hook (or a cancel check) to abandon the computation it was called from; the code
// that started the computation catches it.
class OperationCancelled : public MvError {
public:
    OperationCancelled() : MvError("Operation cancelled") {}
    using MvError::MvError;
};

}  // namespace morvalen
