/*
 * Reduces each session to a small set of ids and adds up a fixed amount for every kind of thing
 * two sessions have in common. All reading of session objects happens in featuresOf, so weightOf
 * is pure comparison and can run over many pairs without touching the sessions again. The sum is
 * symmetric, and a feature missing on either side adds nothing. Calling calculate does both steps
 * for a single pair and gathers the features anew each time.
 */
#include "solver_v2/graph/edge_weight_calculator.h"

#include <algorithm>

#include "objects/course.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

namespace {

constexpr int professorWeight = 100;
constexpr int studentGroupWeight = 100;
constexpr int specificRoomWeight = 80;
constexpr int courseWeight = 40;
constexpr int roomTypeWeight = 10;

}  // namespace

EdgeWeightCalculator::Features EdgeWeightCalculator::featuresOf(const V1SessionAdapter& session) {
    // Throws for a session without a group lecture, unless it is a meeting's session.
    const auto& groupLecture = session.meeting() ? session.groupLectureOrNull() : session.groupLecture();
    Features features;
    // Every teacher of the session: a co-teacher is as busy as the first one.
    try {
        for (const auto& professor : session.v1Session() ? session.v1Session()->getResources()->professors()
                                                         : std::vector<std::shared_ptr<Professor>>{}) {
            if (professor) features.professorIds.push_back(professor->id);
        }
    } catch (const std::exception&) {
        // Drop a partly filled list, so that the fallback below runs instead of leaving some
        // teachers out unnoticed.
        features.professorIds.clear();
    }
    // With no teacher among the resources, the session's own professor stands in; if that is null
    // too, the list stays empty and no teacher weight can arise.
    if (features.professorIds.empty()) {
        if (const auto professor = session.professor()) features.professorIds.push_back(professor->id);
    }
    for (const auto& group : session.studentGroups()) {
        if (group) features.groupIds.push_back(group->id);
    }
    if (const auto room = session.preferredRoom()) features.preferredRoomId = room->id;
    features.diverClass = DiverSessionClass::of(session);
    // A meeting may have no group lecture; it then has no course and never gets the course weight.
    if (const auto group = groupLecture ? groupLecture->studentGroup() : nullptr) {
        if (const auto course = group->getCourse()) features.courseId = course->id;
    }
    features.roomType = session.roomType();
    // Time wishes are read nowhere: they never weigh on an edge.
    return features;
}

// Each kind counts once, however many ids match: two shared teachers still add 100, not 200.
// Sharing one teacher and the course gives 100 + 40 = 140. With everything shared and a
// diversification conflict the sum is 100 + 100 + 80 + 100 + 40 + 10 = 430, which fits the graph's
// 16-bit weight.
int EdgeWeightCalculator::weightOf(const Features& a, const Features& b) {
    int weight = 0;
    const bool shareTeacher = std::any_of(a.professorIds.begin(), a.professorIds.end(), [&b](std::int64_t id) {
        return std::find(b.professorIds.begin(), b.professorIds.end(), id) != b.professorIds.end();
    });
    if (shareTeacher) weight += professorWeight;
    const bool shareGroup = std::any_of(a.groupIds.begin(), a.groupIds.end(), [&b](std::int64_t id) {
        return std::find(b.groupIds.begin(), b.groupIds.end(), id) != b.groupIds.end();
    });
    if (shareGroup) weight += studentGroupWeight;
    if (a.preferredRoomId && b.preferredRoomId && *a.preferredRoomId == *b.preferredRoomId) {
        weight += specificRoomWeight;
    }
    weight += DiverSessionClass::couplingWeight(a.diverClass, b.diverClass);
    if (a.courseId && b.courseId && *a.courseId == *b.courseId) weight += courseWeight;
    if (a.roomType && b.roomType && *a.roomType == *b.roomType) weight += roomTypeWeight;
    return weight;
}

double EdgeWeightCalculator::calculate(const V1SessionAdapter& a, const V1SessionAdapter& b) const {
    const auto first = featuresOf(a);
    const auto second = featuresOf(b);
    return weightOf(first, second);
}

}  // namespace morvalen::solver
