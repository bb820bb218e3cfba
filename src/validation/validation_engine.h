#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "feedback/timetable_problem.h"
#include "interfaces/task.h"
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
    bool isRunning() const { return _running; }

    // One run: the problems of every check in walk order (within one entity in registration
    // order). The walk runs in one stretch without giving way to the event loop. While a run is
    // going on, a new one gives an empty list at once. A check that throws adds one error problem
    // naming it (once per check and run), and the walk goes on.
    Task<std::vector<TimetableProblem>> validate();

private:
    struct Run;
    std::vector<TimetableProblem> _walk();

    SchoolSource _school;
    ValidationRegistry& _registry;
    bool _running = false;
};

}  // namespace morvalen
