#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "environment/solve_result_summary.h"
#include "objects/model_fwd.h"

namespace morvalen {

namespace solver {
class Schedule;
}

// The group-lecture and meeting sessions of a school by id text, each found where
// PendingSolution::findSolverSession finds it (under the first group lecture that lists it, else
// in the first meeting): one walk over the school for the passes that look up every session of a
// schedule, instead of one walk per session.
class SolverSessionIndex {
public:
    explicit SolverSessionIndex(const School& school);
    std::shared_ptr<Session> find(const std::string& id) const;

private:
    std::unordered_map<std::string, std::shared_ptr<Session>> _sessions;
};

// The solver solution of one document that waits for the user: the ids of the sessions the last
// applied schedule placed (autolocated), where the movable sessions stood before the run (the
// soft snapshot, taken of one school) and what the run moved. It writes schedules onto the
// sessions and accepts or discards them; the data environment owns one, delegates to it and
// announces each change (the texts stay its own).
class PendingSolution {
public:
    // Ids of the pending sessions, in the applied schedule's order.
    const std::vector<std::string>& ids() const noexcept { return _ids; }
    bool exists() const { return !_ids.empty(); }

    // The snapshot and the moved placements, as long as `current` is the school they were taken
    // of (a load or restore replaces the school); empty otherwise.
    const SoftSnapshot& snapshot(const std::shared_ptr<School>& current) const;
    std::vector<MovedPlacement> moved(const std::shared_ptr<School>& current) const;
    void setMoved(std::vector<MovedPlacement> moved) { _moved = std::move(moved); }

    // Ids, snapshot and moved placements emptied.
    void clear();
    // The autolocated sessions of the school become the pending ids, with no snapshot.
    void adoptAutolocated(const School& school);
    // Refills the snapshot from the school's placed movable sessions (lectures and meetings).
    void captureSnapshot(const std::shared_ptr<School>& school);
    // Writes the schedule's placements of the solvable sessions that still exist and may still
    // move, as autolocated, takes the snapshot's other solvable sessions off the grid, and makes
    // the applied ids pending. Nothing is written when it places none. Answers how many it
    // applied, none when nothing.
    std::optional<std::size_t> applySchedule(const solver::Schedule& schedule, const std::shared_ptr<School>& school,
                                             const SolvableSessions& solvableSessions);
    // Fixes the pending sessions still autolocated; with a scope (groupIds given), those outside
    // the chosen groups and teachers are taken off the grid instead. Then clears. False (nothing
    // done) without pending ids.
    bool accept(const std::shared_ptr<School>& school, const std::optional<std::set<std::string>>& groupIds,
                const std::optional<std::set<std::string>>& professorIds);
    // Puts the snapshot sessions back, free, and takes every other autolocated session off the
    // grid; then clears. With neither ids nor snapshot it adopts the autolocated sessions first;
    // false (nothing done) when there are still none.
    bool discard(const std::shared_ptr<School>& school);

    // The group-lecture session with that id text, or none.
    static std::shared_ptr<Session> findLectureSession(const School& school, const std::string& id);
    // A group-lecture or meeting session with that id text, or none.
    static std::shared_ptr<Session> findSolverSession(const School& school, const std::string& id);
    // The first slot of the day that starts at the minute; -1 when none.
    static int findSlotIndex(const TimeCollection* collection, int day, int startMinute);

private:
    std::vector<std::string> _ids;
    SoftSnapshot _snapshot;
    // The school the snapshot was taken of.
    std::weak_ptr<School> _snapshotSchool;
    std::vector<MovedPlacement> _moved;
};

}  // namespace morvalen
