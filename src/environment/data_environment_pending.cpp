// The document's pending solver solution: the PendingSolution does the work, the data environment
// announces each change.

#include <set>
#include <string>

#include "environment/data_environment.h"
#include "environment/pending_solution.h"

namespace morvalen {

// Passes the environment's school to `_pending` and turns what comes back into notifications. A
// solver run captures the snapshot first and applies its schedule later; accepting or discarding
// then settles that result. The summary of a run reads the snapshot again through this accessor.
const SoftSnapshot& DataEnvironment::softSnapshot() const {
    return _pending.snapshot(_school);
}

std::vector<MovedPlacement> DataEnvironment::solverMovedWished() const {
    return _pending.moved(_school);
}

// Dereferences `_school`, so a school must be loaded; no change is broadcast from here.
void DataEnvironment::adoptAutolocatedAsPendingSolution() {
    _pending.adoptAutolocated(*_school);
}

std::shared_ptr<Session> DataEnvironment::_findSolverSessionById(const School& school, const std::string& id) {
    return PendingSolution::findSolverSession(school, id);
}

void DataEnvironment::_captureSoftSnapshot(const std::shared_ptr<School>& school) {
    _pending.captureSnapshot(school);
}

// Works on the school the run passes in, whereas accept and discard use the current `_school`.
bool DataEnvironment::_applyScheduleToV1Sessions(const solver::Schedule& schedule,
                                                 const std::shared_ptr<School>& school,
                                                 const SolvableSessions& solvableSessions) {
    const auto applied = _pending.applySchedule(schedule, school, solvableSessions);
    // Tests whether a count exists, not its value: a count of 0 would still be broadcast as
    // "Solver placed 0 session(s)".
    if (!applied) {
        return false;
    }
    broadcastChange(DataChange(ChangeType::updated, "schedule", std::nullopt, {},
                               "Solver placed " + std::to_string(*applied) + " session(s)", clock()));
    return true;
}

void DataEnvironment::applyPendingSolution(const std::optional<std::set<std::string>>& groupIds,
                                           const std::optional<std::set<std::string>>& professorIds) {
    // A false result ends the call silently, with no broadcast.
    if (!_pending.accept(_school, groupIds, professorIds)) {
        return;
    }
    broadcastChange(DataChange(ChangeType::updated, "schedule", std::nullopt, {},
                               "Accepted solver solution — sessions fixed", clock()));
}

void DataEnvironment::discardPendingSolution() {
    if (!_pending.discard(_school)) {
        // Listeners are still notified when discard returns false, but no DataChange is broadcast.
        notifyListeners();
        return;
    }
    broadcastChange(DataChange(ChangeType::updated, "schedule", std::nullopt, {},
                               "Discarded solver solution — sessions freed", clock()));
}

}  // namespace morvalen
