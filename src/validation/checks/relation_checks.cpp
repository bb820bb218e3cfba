#include "validation/checks/relation_checks.h"

#include <algorithm>
#include <exception>
#include <set>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/relations/lecture_relation.h"
#include "objects/sessions/session_status.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"

namespace morvalen {

namespace {

std::shared_ptr<CourseLecture> findCourseLecture(const School& school, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (const auto& course : school.courses()) {
        if (!course) continue;
        for (const auto& lecture : course->courseLectures())
            if (lecture && std::to_string(lecture->id) == *id) return lecture;
    }
    return nullptr;
}

// Days on which the course lecture has placed, settled sessions.
std::set<std::int64_t> placedDays(const School& school, const std::string& id) {
    std::set<std::int64_t> days;
    for (const auto& group : school.studentGroups()) {
        if (!group) continue;
        for (const auto& lecture : group->getLectures()) {
            try {
                if (!lecture || lecture->courseLectureID() != id) continue;
                for (const auto& session : lecture->getSessions()) {
                    if (session && session->day >= 0 && takesItsSlot(session->status)) days.insert(session->day);
                }
            } catch (const std::exception&) {
                // An unreadable lecture breaks nothing.
            }
        }
    }
    return days;
}

}  // namespace

std::vector<TimetableProblem> AlwaysSameDayRelationCheck::checkEntity(const std::shared_ptr<School>& school,
                                                                      ValidationContext& /*context*/) {
    const S texts = appStrings();
    std::vector<TimetableProblem> problems;
    for (const auto& relation : school->lectureRelations()) {
        try {
            if (!relation || !relation->enabled || relation->getRelationType() != "AlwaysSameDay") continue;
            const auto first = findCourseLecture(*school, relation->lecture1ID);
            const auto second = findCourseLecture(*school, relation->lecture2ID);
            if (!first || !second) continue;
            const auto firstDays = placedDays(*school, std::to_string(first->id));
            const auto secondDays = placedDays(*school, std::to_string(second->id));
            if (firstDays.empty() || secondDays.empty()) continue;
            const bool shared = std::any_of(firstDays.begin(), firstDays.end(),
                                            [&](std::int64_t day) { return secondDays.count(day) > 0; });
            if (shared) continue;
            problems.emplace_back(texts.problemRelationSameDayTitle(),
                                  texts.problemRelationSameDayDesc(first->getName(), second->getName()), relation,
                                  ProblemDetails{.entityId = std::to_string(first->id),
                                                 .entityType = "course_lecture",
                                                 .problemType = ProblemType::none,
                                                 .severity = ProblemSeverity::error});
        } catch (const std::exception&) {
            // One unreadable relation does not hide the others.
        }
    }
    return problems;
}

std::vector<TimetableProblem> RoomCapacityCheck::checkEntity(const std::shared_ptr<Session>& /*session*/,
                                                             ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> SessionLengthCheck::checkEntity(const std::shared_ptr<Session>& /*session*/,
                                                              ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> WeekCheck::checkEntity(const std::shared_ptr<Session>& /*session*/,
                                                     ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> SessionRepeatedCheck::checkEntity(const std::shared_ptr<CourseLecture>& /*lecture*/,
                                                                ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> MultiSessionCheck::checkEntity(const std::shared_ptr<Session>& /*session*/,
                                                             ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> ItineraryCheck::checkEntity(const std::shared_ptr<CourseLecture>& /*lecture*/,
                                                          ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> ItineraryFixingCheck::checkEntity(const std::shared_ptr<CourseLecture>& /*lecture*/,
                                                                ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> ItineraryProfessorsCheck::checkEntity(const std::shared_ptr<CourseLecture>& /*lecture*/,
                                                                    ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> ItineraryRoomsCheck::checkEntity(const std::shared_ptr<CourseLecture>& /*lecture*/,
                                                               ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> RelationsCheck::checkEntity(const std::shared_ptr<CourseLecture>& /*lecture*/,
                                                          ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

std::vector<TimetableProblem> NotDoOptionalCheck::checkEntity(const std::shared_ptr<Session>& /*session*/,
                                                              ValidationContext& /*context*/) {
    // Kept for its place in the order and its name; it has nothing to report.
    return {};
}

}  // namespace morvalen
