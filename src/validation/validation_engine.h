#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "feedback/timetable_problem.h"
#include "interfaces/task.h"
#include "interfaces/yield_hook.h"
#include "validation/entity_kind.h"

namespace morvalen {

class MVObject;
class School;
class ValidationCheck;
class ValidationRegistry;

// Walks the school of one document and calls every registered check on every entity of its kind,
// handing each check a context that holds the school and the run's shared indexes. One per data
// environment; the registry is shared.
class ValidationEngine {
public:
    // `school` names the school a run checks; it is asked once at the start of every run.
    using SchoolSource = std::function<std::shared_ptr<School>()>;

    ValidationEngine(SchoolSource school, ValidationRegistry& registry);
    ValidationEngine(const ValidationEngine&) = delete;
    ValidationEngine& operator=(const ValidationEngine&) = delete;

    ValidationRegistry& registry() const { return _registry; }
    bool isRunning() const noexcept { return _running; }

    // Called between two checks (of one entity or of two) once the walk has run for half a frame
    // (8 ms) since it last gave way, so that no stretch without giving way outlasts a frame on a
    // large school. None (the default): the walk runs in one stretch. What the hook throws ends
    // the run.
    void setYieldHook(YieldHook hook) { _yield = std::move(hook); }
    // A count that grows with every change of the document. When it is the same after giving way,
    // the walk keeps the school's look-up maps it had built; none (the default): they are built
    // anew after every pause.
    using ChangeStamp = std::function<std::uint64_t()>;
    void setChangeStamp(ChangeStamp stamp) { _changeStamp = std::move(stamp); }
    // Whether the last run gave way at least once.
    bool yieldedInLastRun() const noexcept { return _yielded; }

    // One run: the problems of every check in walk order (within one entity in registration
    // order). Without a yield hook the walk runs in one stretch. While a run is
    // going on, a new one gives an empty list at once. A check that throws adds one error problem
    // naming it (once per check and run), and the walk goes on.
    Task<std::vector<TimetableProblem>> validate();

private:
    struct Run;
    std::vector<TimetableProblem> _walk();

    SchoolSource _school;
    ValidationRegistry& _registry;
    YieldHook _yield;
    ChangeStamp _changeStamp;
    bool _yielded = false;
    bool _running = false;
    // The size of the last run's list: the next list starts with that room, so thousands of
    // problems are not moved over and over while the list grows.
    std::size_t _lastProblemCount = 0;
};

}  // namespace morvalen
