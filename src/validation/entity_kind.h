#pragma once

#include <string_view>

namespace morvalen {

// The places of the validation walk a check can be registered for. A kind names a step of the
// walk, not a class: every session reaches the Session checks, every group lecture (multi-lectures
// included) the GroupLecture checks; only GroupMultiLecture checks are chosen by the lecture's form.
enum class EntityKind {
    school,
    session,
    professor,
    course,
    courseLecture,
    studentGroup,
    groupLecture,
    groupMultiLecture,
};

// "School", "Session", "Professor", "Course", "CourseLecture", "StudentGroup", "GroupLecture",
// "GroupMultiLecture".
std::string_view nameOf(EntityKind kind);

}  // namespace morvalen
