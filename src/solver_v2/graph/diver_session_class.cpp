/*
 * Places a lecture session relative to a diversification group and turns two such places into an
 * edge weight. The class is derived from the session's first student group and its course lecture:
 * the session belongs either to the diversification group itself or to a group feeding it. Pairs
 * are then compared on the stored group and topic ids alone, and a missing class on either side
 * makes the pair neutral.
 */
#include "solver_v2/graph/diver_session_class.h"

#include <algorithm>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/diversification.h"
#include "objects/group_lecture.h"
#include "objects/student_group.h"
#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

std::optional<DiverSessionClass> DiverSessionClass::of(const Session& session) {
    try {
        const auto* lecture = dynamic_cast<const LectureSession*>(&session);
        if (!lecture) return std::nullopt;
        const auto groups = lecture->studentGroups();
        if (groups.empty() || !groups.front()) return std::nullopt;
        const auto& group = groups.front();
        const auto courseLecture = lecture->groupLecture()->courseLecture();
        if (!courseLecture || courseLecture->id < 0) return std::nullopt;
        const auto role = courseLecture->diverRole;
        const auto topic = courseLecture->diverTopicId;
        if (group->isDiversification()) {
            // A diversification group's session in another role, or without a topic, gets no class
            // at all; the feeder search below is for ordinary groups only.
            if (role == DiverRole::main && topic) return DiverSessionClass{group->id, topic, true};
            return std::nullopt;
        }
        const auto course = group->getCourse();
        if (!course) return std::nullopt;
        for (const auto& diverGroup : course->diversificationGroups()) {
            if (!diverGroup) continue;
            const auto& feeders = diverGroup->feederGroupIds;
            if (std::find(feeders.begin(), feeders.end(), group->id) != feeders.end()) {
                // The first diversification group that lists this group as a feeder wins. The
                // topic is kept only for a substitute, so other roles can never earn the
                // same-topic weight.
                return DiverSessionClass{diverGroup->id,
                                         role == DiverRole::substitute ? topic : std::optional<std::int64_t>(), false};
            }
        }
    } catch (const std::exception&) {
    }
    // An exception while reading the lecture's objects also ends here, as no class.
    return std::nullopt;
}

bool DiverSessionClass::conflicts(const std::optional<DiverSessionClass>& a,
                                  const std::optional<DiverSessionClass>& b) {
    if (!a || !b || a->diverGroupId != b->diverGroupId) return false;
    return diverTagsConflict(a->topicId, b->topicId);
}

int DiverSessionClass::couplingWeight(const std::optional<DiverSessionClass>& a,
                                      const std::optional<DiverSessionClass>& b) {
    if (!a || !b || a->diverGroupId != b->diverGroupId) return 0;
    // Conflict is tested first, so an equal topic yields 90 only when the two tags do not
    // conflict.
    if (conflicts(a, b)) return 100;
    if (a->topicId && b->topicId && *a->topicId == *b->topicId) return 90;
    return 0;
}

}  // namespace morvalen::solver
