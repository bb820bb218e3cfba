/*
 * Maps each validation step to a fixed name through one switch; the views returned point at string
 * literals, so they never dangle.
 */
#include "validation/entity_kind.h"

namespace morvalen {

std::string_view nameOf(EntityKind kind) {
    switch (kind) {
        case EntityKind::school:
            return "School";
        case EntityKind::session:
            return "Session";
        case EntityKind::professor:
            return "Professor";
        case EntityKind::course:
            return "Course";
        case EntityKind::courseLecture:
            return "CourseLecture";
        case EntityKind::studentGroup:
            return "StudentGroup";
        case EntityKind::groupLecture:
            return "GroupLecture";
        case EntityKind::groupMultiLecture:
            return "GroupMultiLecture";
    }
    // Reached only by a value matching no enumerator, such as a cast integer; without a default,
    // compilers can warn about a missing case.
    return "Unknown";
}

}  // namespace morvalen
