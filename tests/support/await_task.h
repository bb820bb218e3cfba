#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

#include "interfaces/manual_executor.h"
#include "interfaces/task.h"

namespace morvalen::testing {

// Starts task and runs the executor until it ends (waiting in real time for workers, such as a
// real HTTP transfer); rethrows its exception. The virtual clock does not move.
template <typename T>
T awaitTask(ManualExecutor& executor, Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::optional<TaskOutcome<T>> outcome;
    startTask(std::move(task), [&outcome](TaskOutcome<T> done) { outcome.emplace(std::move(done)); });
    if (!executor.runUntil([&outcome] { return outcome.has_value(); }, timeout)) {
        throw std::runtime_error("the task did not end in time");
    }
    if constexpr (std::is_void_v<T>) {
        outcome->value();
    } else {
        return std::move(outcome->value());
    }
}

// Starts task and leaves it running; the flag turns true when it ends.
template <typename T>
std::shared_ptr<std::optional<TaskOutcome<T>>> launchTask(Task<T> task) {
    auto outcome = std::make_shared<std::optional<TaskOutcome<T>>>();
    startTask(std::move(task), [outcome](TaskOutcome<T> done) { outcome->emplace(std::move(done)); });
    return outcome;
}

}  // namespace morvalen::testing
