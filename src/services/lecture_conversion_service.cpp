/*
 * Replaces a course lecture by a new object of the other form, together with its group lectures.
 * Both directions run the same way: build the new course lecture from the old one's fields,
 * prepare a new group lecture for each old one that has a student group, then swap the course
 * lectures and offer the prepared ones to their groups. Everything is prepared before the course
 * is touched. The old ids are reused, so the old and new objects must not sit in the course side
 * by side.
 */
#include "services/lecture_conversion_service.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "utils/logging_system.h"

namespace morvalen {

namespace {

std::string str(std::int64_t value) {
    return std::to_string(value);
}

// Joins the pieces of a log line; appending avoids a false array-bounds warning of GCC 12 on
// chains of string additions.
std::string line(std::initializer_list<std::string_view> pieces) {
    // The pieces are views. Temporaries such as str(id) in a caller's list live until the end of
    // the full expression that calls this, so they are still valid here.
    std::string out;
    for (std::string_view piece : pieces) out.append(piece);
    return out;
}

// The texts that differ between the two directions.
struct Wording {
    const char* groupKind;    // "GroupLecture " / "GroupMultiLecture " in the no-group warning
    const char* clearedKind;  // the kind named by "Cleared professor and room assignments for …"
    const char* createdKind;  // "GroupMultiLecture " / "GroupLecture "
};

// Copies the fields both forms share. A template, because it is called with two concrete classes.
// The name is not copied here: the callers pass it to the constructor.
template <typename NewCourse>
void takeOverCourseFields(NewCourse& fresh, const CourseLecture& old, const std::shared_ptr<Course>& course) {
    // Keeping the id means that whatever refers to the lecture by id still matches after the swap.
    fresh.id = old.id;
    fresh.setColor(old.color());
    fresh.setSessionDistributor(old.sessionDistributor());
    fresh.setAlias(old.getAlias());
    fresh.setSessionsPerWeek(old.getSessionsPerWeek());
    fresh.lectureType = old.lectureType;
    fresh.optional = old.optional;
    fresh.active = old.active;
    fresh.setCourse(course);
    // What the user set on the lecture itself survives the change of form; set before the course
    // takes the new lecture, so a main lecture gets its group lectures in the diversification groups.
    fresh.setSeminar(old.seminar());
    fresh.diverRole = old.diverRole;
    fresh.diverTopicId = old.diverTopicId;
    for (const auto& roomId : old.roomIDs()) fresh.addRoomID(roomId);
    // The new lecture gets a Wisher object of its own and does not share the old lecture's.
    if (const auto wisher = old.getWisher()) fresh.setWisher(std::make_shared<Wisher>(*wisher));
}

// Prepares the group lecture of the new form for one old group lecture; none when skipped.
template <typename NewGroup>
std::shared_ptr<NewGroup> prepareGroupLecture(const GroupLecture& old, const CourseLecture& fresh,
                                              const Wording& wording) {
    auto group = old.studentGroup();
    // Without a group there is nobody to offer the lecture to. Only this group lecture is dropped;
    // the conversion goes on.
    if (!group) {
        LoggingSystem::logWarning(line({wording.groupKind, str(old.id), " has no student group, skipping"}));
        return nullptr;
    }
    // The name comes from the new course lecture, not from the old group lecture.
    auto prepared = std::make_shared<NewGroup>(fresh.getName());
    prepared->id = old.id;
    prepared->setAlias(old.getAlias());
    prepared->setNumStudents(old.numStudents());
    prepared->setDoOptional(old.isDoOptional());
    prepared->setActive(old.active());
    prepared->setNotes(old.notes());
    prepared->setStudentGroup(group);
    // The link is the id as text: a course lecture with id 12 is stored as "12".
    prepared->setCourseLectureID(str(fresh.id));
    // No professor or room is copied above, so the new lecture starts without the old one's; that
    // is what this line reports.
    LoggingSystem::logInfo(
        line({"Cleared professor and room assignments for ", wording.clearedKind, str(prepared->id)}));
    LoggingSystem::logInfo(line({"Created ", wording.createdKind, str(prepared->id), " for group ", group->getName()}));
    return prepared;
}

// Steps 4 to 6 of both directions: swap the course lectures, then offer the prepared lectures.
template <typename NewGroup>
void swapAndOffer(const std::shared_ptr<CourseLecture>& old, const std::shared_ptr<CourseLecture>& fresh,
                  const std::shared_ptr<Course>& course,
                  const std::vector<std::pair<std::shared_ptr<StudentGroup>, std::shared_ptr<NewGroup>>>& byGroup,
                  const char* addedKind) {
    // Both lectures carry the same id, so the old one is removed before the new one is added. The
    // groups come last, when the new lecture is already in the course.
    course->deleteLecture(old);
    course->addLecture(fresh);
    for (const auto& [group, prepared] : byGroup) {
        // A group can refuse the lecture. This loop then neither records its id in the course
        // lecture nor logs it as added.
        if (!group->addLecture(prepared)) continue;
        fresh->addGroupLectureID(str(prepared->id));
        LoggingSystem::logInfo(line({"Added ", addedKind, str(prepared->id), " to group ", group->getName()}));
    }
}

// Keeps insertion order; a second lecture for the same group takes the first one's place.
template <typename NewGroup>
void remember(std::vector<std::pair<std::shared_ptr<StudentGroup>, std::shared_ptr<NewGroup>>>& byGroup,
              const std::shared_ptr<NewGroup>& prepared) {
    // Groups are compared by pointer, not by name or id. Lectures 1, 2 and 3 for groups A, B and A
    // end as A with 3, then B with 2: the replaced entry keeps its position.
    auto group = prepared->studentGroup();
    for (auto& entry : byGroup) {
        if (entry.first == group) {
            entry.second = prepared;
            return;
        }
    }
    byGroup.emplace_back(group, prepared);
}

}  // namespace

// Simple to multi. Both pointers must be set, as they are used without a check. No sub-lectures
// are created here; the new lecture takes over only the shared fields.
std::shared_ptr<CourseMultiLecture> LectureConversionService::convertToMultiLecture(
    const std::shared_ptr<CourseLecture>& old, const std::shared_ptr<Course>& course) {
    LoggingSystem::logInfo(
        line({"Converting CourseLecture ", str(old->id), " (", old->getName(), ") to CourseMultiLecture"}));
    auto fresh = std::make_shared<CourseMultiLecture>(old->getName());
    takeOverCourseFields(*fresh, *old, course);

    // A copy of the list, taken before swapAndOffer removes the old lecture from the course.
    const auto groupLectures = old->groupLectures();
    LoggingSystem::logInfo(
        line({"Found ", str(static_cast<std::int64_t>(groupLectures.size())), " GroupLectures to convert"}));
    // The texts end in a space because line() puts no separator between its pieces.
    const Wording wording{"GroupLecture ", "GroupMultiLecture ", "GroupMultiLecture "};
    std::vector<std::shared_ptr<GroupMultiLecture>> prepared;
    std::vector<std::pair<std::shared_ptr<StudentGroup>, std::shared_ptr<GroupMultiLecture>>> byGroup;
    for (const auto& groupLecture : groupLectures) {
        if (!groupLecture) continue;
        auto next = prepareGroupLecture<GroupMultiLecture>(*groupLecture, *fresh, wording);
        if (!next) continue;
        // prepared holds each lecture built and feeds the count in the last log line, while
        // byGroup holds at most one per group and decides what is offered. Two lectures of one
        // group count as 2, and the later one is offered.
        prepared.push_back(next);
        remember(byGroup, next);
    }

    swapAndOffer(old, fresh, course, byGroup, "GroupMultiLecture ");
    LoggingSystem::logInfo(
        line({"Successfully converted CourseLecture ", str(fresh->id), " to CourseMultiLecture. Created ",
              str(static_cast<std::int64_t>(prepared.size())), " GroupMultiLectures."}));
    return fresh;
}

// Multi to simple. Both pointers must be set. The sub-lectures have no counterpart in the simple
// form, so what they hold is not carried over; only the fields of the multi-lecture itself
// survive.
std::shared_ptr<CourseSimpleLecture> LectureConversionService::convertFromMultiLecture(
    const std::shared_ptr<CourseMultiLecture>& old, const std::shared_ptr<Course>& course) {
    LoggingSystem::logInfo(
        line({"Converting CourseMultiLecture ", str(old->id), " (", old->getName(), ") to simple CourseLecture"}));
    // This loop only logs. The sub-lectures are left behind with the old lecture, since nothing
    // passes them to the new one.
    for (const auto& sub : old->subLectures()) {
        if (sub) LoggingSystem::logInfo(line({"Deleting sublecture ", str(sub->id), " (", sub->getName(), ")"}));
    }
    auto fresh = std::make_shared<CourseSimpleLecture>(old->getName());
    takeOverCourseFields(*fresh, *old, course);

    const auto groupLectures = old->groupLectures();
    LoggingSystem::logInfo(
        line({"Found ", str(static_cast<std::int64_t>(groupLectures.size())), " GroupMultiLectures to convert"}));
    const Wording wording{"GroupMultiLecture ", "GroupLecture ", "GroupLecture "};
    std::vector<std::shared_ptr<GroupSimpleLecture>> prepared;
    std::vector<std::pair<std::shared_ptr<StudentGroup>, std::shared_ptr<GroupSimpleLecture>>> byGroup;
    for (const auto& groupLecture : groupLectures) {
        if (!groupLecture) continue;
        // The list is typed by the base class, so each entry's form is checked. One of another
        // form is skipped with a warning, and the rest are still converted.
        auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(groupLecture);
        if (!multi) {
            LoggingSystem::logWarning(
                line({"Expected GroupMultiLecture but got ", groupLecture->className(), ", skipping"}));
            continue;
        }
        // A lecture without a group skips the release; prepareGroupLecture warns about it and
        // drops it just below.
        if (auto group = multi->studentGroup()) {
            for (const auto& sub : multi->subLectures()) {
                if (!sub) continue;
                LoggingSystem::logInfo(
                    line({"Deleting GroupSubLecture ", str(sub->id), " from group ", group->getName()}));
                // All old group sub-lectures are released in this loop, before swapAndOffer offers
                // any new lecture to a group.
                sub->releaseResources();
            }
        }
        auto next = prepareGroupLecture<GroupSimpleLecture>(*multi, *fresh, wording);
        if (!next) continue;
        // Sent while the new lecture is not yet offered to its group, so a listener must not
        // expect to find it there. The other direction has no such call.
        next->notifyListeners();
        prepared.push_back(next);
        remember(byGroup, next);
    }

    swapAndOffer(old, fresh, course, byGroup, "GroupLecture ");
    LoggingSystem::logInfo(
        line({"Successfully converted CourseMultiLecture ", str(fresh->id), " to simple CourseLecture. Created ",
              str(static_cast<std::int64_t>(prepared.size())), " GroupLectures."}));
    return fresh;
}

}  // namespace morvalen
