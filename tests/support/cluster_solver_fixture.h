#pragma once

#include <memory>

#include "solver_v2/solvers/cluster_solver.h"
#include "support/solver_school.h"
#include "time/mv_interval.h"

namespace morvalen::testing {

// An hour-long (or `minutes`-long) slot starting on the hour, the common shape of these tests.
inline solver::TimeSlot hour(int day, int hourOfDay, int minutes = 60) {
    return solver::TimeSlot(day, hourOfDay * 60, minutes);
}

// Opens the placement test's internal steps to the tests.
class ProbeSolver : public solver::ClusterSolver {
public:
    using ClusterSolver::_checkConflicts;
    using ClusterSolver::_checkRelations;
    using ClusterSolver::_isForbiddenByWisher;
    using ClusterSolver::_maxConsecutiveRun;
    using ClusterSolver::_violatesFreeAfternoons;
    using ClusterSolver::_violatesFreeDays;
    using ClusterSolver::_violatesFreeMornings;
    using ClusterSolver::_violatesLectureMaxConsecutiveDays;
    using ClusterSolver::_violatesLectureMorningAfternoon;
    using ClusterSolver::_violatesLunchTime;
    using ClusterSolver::_violatesMaxConsecutiveDays;
    using ClusterSolver::_violatesMaxContinuousSessions;
    using ClusterSolver::_violatesMaxDailyPermanence;
    using ClusterSolver::_violatesMaxGaps;
    using ClusterSolver::_violatesMaxSessions;
    using ClusterSolver::_violatesMaxSessionsPerDay;
    using ClusterSolver::_violatesMinDaysBetween;
    using ClusterSolver::_violatesSessionDistance;
    using ClusterSolver::_violatesWeeklyStayMax;
};

// A school, a solver over it and a partial schedule; sessions are cached as the solve does.
struct Board {
    explicit Board(std::shared_ptr<School> school_) : school(std::move(school_)) {}

    std::shared_ptr<School> school;
    ProbeSolver solver;
    solver::Schedule schedule;

    std::shared_ptr<solver::V1SessionAdapter> session(int id) {
        auto adapter = adapterOf(*school, id);
        solver.cacheSession(adapter->id(), adapter);
        return adapter;
    }
    // The one grid slot at (day, slot) of the main collection.
    solver::TimeSlot at(int day, int slot) const {
        const auto interval = school->getTimeCollection()->getInterval(day, slot);
        return solver::TimeSlot(day, static_cast<int>(interval->getStartMinutes()),
                                static_cast<int>(interval->getDurationMinutes()));
    }
    void place(int id, int day, int slot, std::shared_ptr<RoomInstance> room = nullptr) {
        schedule.assign(*session(id), at(day, slot), std::move(room));
    }
    void place(int id, const solver::TimeSlot& slot, std::shared_ptr<RoomInstance> room = nullptr) {
        schedule.assign(*session(id), slot, std::move(room));
    }
    bool fits(int id, const solver::TimeSlot& slot, std::shared_ptr<RoomInstance> room = nullptr) {
        return solver.isConsistent(schedule, *session(id), slot, room, *school);
    }
    bool fits(int id, int day, int slot) { return fits(id, at(day, slot)); }
};

}  // namespace morvalen::testing
