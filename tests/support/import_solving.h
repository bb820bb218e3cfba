#pragma once

// Solving an imported school the way a user's first run does, and checking what came out: shared
// by the tests of every converter.

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_config.h"
#include "solver_v2/core/solver_session.h"
#include "solver_v2/decomposition/session_decomposer.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen::import_solving {

// The heuristic road of a solver run: one adapter per movable session of the lective group
// lectures, clusters in their solving order, fixed sessions pre-seeded, one backtracking solve per
// cluster. Answers the schedule, or nothing when a cluster fails; `total` is the number of
// movable sessions.
inline std::optional<solver::Schedule> solveHeuristically(const std::shared_ptr<School>& school, std::size_t& total) {
    std::vector<std::shared_ptr<solver::V1SessionAdapter>> adapters;
    std::set<std::string> seen;
    solver::Schedule initial;
    const auto collection = school->getTimeCollection();
    for (const auto& lecture : school->getGroupLectures()) {
        if (!lecture->isLective()) continue;
        for (const auto& session : lecture->getSessions()) {
            if (!seen.insert(std::to_string(session->id)).second) continue;
            const bool fixed = session->status == SessionStatus::fixed || session->status == SessionStatus::locked;
            if (!fixed) {
                adapters.push_back(std::make_shared<solver::V1SessionAdapter>(lecture, session));
            } else if (session->isScheduled()) {
                const auto interval =
                    collection->getInterval(static_cast<int>(session->day), static_cast<int>(session->hour));
                initial.assign(
                    std::to_string(session->id),
                    solver::TimeSlot(static_cast<int>(session->day), static_cast<int>(interval->getStartMinutes()),
                                     static_cast<int>(interval->getDurationMinutes())));
            }
        }
    }
    // Meetings fixed by the source hold their teachers like fixed lessons.
    for (const auto& meeting : school->meetings()) {
        for (const auto& session : meeting->getSessions()) {
            const bool fixed = session->status == SessionStatus::fixed || session->status == SessionStatus::locked;
            if (!fixed || !session->isScheduled() || !seen.insert(std::to_string(session->id)).second) continue;
            const auto interval =
                collection->getInterval(static_cast<int>(session->day), static_cast<int>(session->hour));
            initial.assign(
                std::to_string(session->id),
                solver::TimeSlot(static_cast<int>(session->day), static_cast<int>(interval->getStartMinutes()),
                                 static_cast<int>(interval->getDurationMinutes())));
        }
    }
    total = adapters.size();
    const auto decomposed = solver::SessionDecomposer().decompose(adapters);
    const std::vector<solver::SessionCluster> clusters = decomposed.solvingOrder();

    solver::Schedule placed = initial.copy();
    for (const auto& cluster : clusters) {
        solver::BacktrackingSolver backtracking;
        backtracking.seedGreedyRandom(7);
        backtracking.seedSwapRandom(7);
        const auto solved = backtracking.solve(cluster, *school, solver::SolverConfig::defaultConfig(), placed, 50);
        if (!solved) return std::nullopt;
        placed = solved->copy();
    }
    return placed;
}

// The schedulable lessons of an opened school: every distinct session that its group lectures
// list (a multi-session once, its children not at all) and every meeting session.
inline std::vector<std::shared_ptr<Session>> lessonsOf(School& school) {
    std::vector<std::shared_ptr<Session>> lessons;
    std::set<std::int64_t> seen;
    for (const auto& lecture : school.getGroupLectures()) {
        if (!lecture->isLective()) continue;
        for (const auto& session : lecture->getSessions())
            if (seen.insert(session->id).second) lessons.push_back(session);
    }
    for (const auto& meeting : school.meetings())
        for (const auto& session : meeting->getSessions())
            if (seen.insert(session->id).second) lessons.push_back(session);
    return lessons;
}

inline std::set<std::int64_t> groupIdsOf(Session& session) {
    std::set<std::int64_t> ids;
    for (const auto& group : session.getResources()->groups()) ids.insert(group->id);
    return ids;
}

inline std::set<std::int64_t> teacherIdsOf(Session& session) {
    std::set<std::int64_t> ids;
    for (const auto& teacher : session.getResources()->professors()) ids.insert(teacher->id);
    return ids;
}

// Every lesson of the school's lectures has a slot in the schedule, and no two lessons (meetings
// that have a slot included) that share a teacher or a student group overlap.
inline void expectPlacedOnceWithoutDoubleBooking(School& school, const solver::Schedule& schedule) {
    const auto lessons = lessonsOf(school);
    std::set<std::int64_t> meetingSessions;
    for (const auto& meeting : school.meetings())
        for (const auto& session : meeting->getSessions()) meetingSessions.insert(session->id);
    const auto shares = [](const std::set<std::int64_t>& a, const std::set<std::int64_t>& b) {
        std::vector<std::int64_t> common;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
        return !common.empty();
    };
    // A solver's schedule may leave out the sessions that the source fixed: those keep their own place.
    const auto collection = school.getTimeCollection();
    const auto slotOf = [&](const Session& session) -> std::optional<solver::TimeSlot> {
        if (auto slot = schedule.slotOf(std::to_string(session.id))) return slot;
        const bool fixed = session.status == SessionStatus::fixed || session.status == SessionStatus::locked;
        if (!fixed || !session.isScheduled()) return std::nullopt;
        const auto interval = collection->getInterval(static_cast<int>(session.day), static_cast<int>(session.hour));
        if (!interval) return std::nullopt;
        return solver::TimeSlot(static_cast<int>(session.day), static_cast<int>(interval->getStartMinutes()),
                                static_cast<int>(interval->getDurationMinutes()));
    };
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        const auto a = slotOf(*lessons[i]);
        EXPECT_TRUE(a || meetingSessions.contains(lessons[i]->id)) << "lesson " << lessons[i]->id << " is placed";
        if (!a) continue;
        for (std::size_t j = i + 1; j < lessons.size(); ++j) {
            const auto b = slotOf(*lessons[j]);
            if (!b || !a->overlaps(*b)) continue;
            EXPECT_FALSE(shares(groupIdsOf(*lessons[i]), groupIdsOf(*lessons[j])))
                << lessons[i]->id << " and " << lessons[j]->id << " hold one class at once";
            EXPECT_FALSE(shares(teacherIdsOf(*lessons[i]), teacherIdsOf(*lessons[j])))
                << lessons[i]->id << " and " << lessons[j]->id << " hold one teacher at once";
        }
    }
}

}  // namespace morvalen::import_solving
