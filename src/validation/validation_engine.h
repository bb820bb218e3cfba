#pragma once

#include <memory>
#include <vector>

#include "feedback/timetable_problem.h"
#include "interfaces/task.h"
#include "validation/entity_kind.h"

namespace morvalen {

class DataEnvironment;
class MVObject;
class ValidationCheck;
class ValidationRegistry;

// Walks the school of one data environment and calls every registered check on every entity of
// its kind. One per data environment; the registry is shared.
class ValidationEngine {
public:
    ValidationEngine(DataEnvironment& environment, ValidationRegistry& registry);
    ValidationEngine(const ValidationEngine&) = delete;
    ValidationEngine& operator=(const ValidationEngine&) = delete;

    DataEnvironment& environment() const { return _environment; }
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

    DataEnvironment& _environment;
    ValidationRegistry& _registry;
    bool _running = false;
};

}  // namespace morvalen
