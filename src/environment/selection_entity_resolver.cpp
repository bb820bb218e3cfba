/*
 * Turns the type and id texts of a selection into the model object they name.
 * resolveSelectionEntity sorts out selections without an id, then lookUp picks the list that
 * belongs to the type and firstWithId scans it. Sub-lectures sit in no list of their own here, so
 * they are reached by walking the multi-lectures that hold them. Every miss ends as a null
 * pointer, and nothing in the school is changed.
 */
#include "environment/selection_entity_resolver.h"

#include <exception>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Ids are compared as text, not parsed: "7" finds id 7, but "07" finds nothing, and text that is
// no number simply fails to match instead of throwing. Null items are skipped.
template <typename T>
std::shared_ptr<MVObject> firstWithId(const std::vector<std::shared_ptr<T>>& list, const std::string& id) {
    for (const auto& item : list) {
        if (item && std::to_string(item->id) == id) return item;
    }
    return nullptr;
}

std::shared_ptr<MVObject> lookUp(const School& school, const std::string& type, const std::string& id) {
    if (type == "professor") return firstWithId(school.professors(), id);
    if (type == "room") return firstWithId(school.rooms(), id);
    if (type == "roomCategory") return firstWithId(school.roomCategories(), id);
    // For "groups" and "lectures" the id is that of a course, so the selection resolves to the
    // course itself.
    if (type == "course" || type == "groups" || type == "lectures") return firstWithId(school.courses(), id);
    if (type == "group") return firstWithId(school.studentGroups(), id);
    if (type == "course_lecture" || type == "course_multi_lecture") return firstWithId(school.courseLectures(), id);
    if (type == "group_lecture" || type == "group_multi_lecture") return school.findLectureById(id);
    if (type == "meeting") return firstWithId(school.meetings(), id);
    if (type == "standby") return firstWithId(school.standBys(), id);
    if (type == "course_sub_lecture") {
        for (const auto& lecture : school.courseLectures()) {
            if (const auto multi = std::dynamic_pointer_cast<CourseMultiLecture>(lecture)) {
                if (auto found = firstWithId(multi->subLectures(), id)) return found;
            }
        }
        return nullptr;
    }
    if (type == "group_sub_lecture") {
        // Goes down from course to group to lecture; the first multi-lecture that holds a matching
        // sub-lecture ends the walk.
        for (const auto& course : school.courses()) {
            for (const auto& group : course->studentGroups()) {
                for (const auto& lecture : group->getLectures()) {
                    if (const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture)) {
                        if (auto found = firstWithId(multi->subLectures(), id)) return found;
                    }
                }
            }
        }
        return nullptr;
    }
    LogSink::write("  Unknown entity type: " + type);
    return nullptr;
}

}  // namespace

std::shared_ptr<MVObject> resolveSelectionEntity(const School& school, const std::string& type,
                                                 const std::optional<std::string>& id) {
    if (!id || id->empty()) {
        LogSink::write("  entityId is null or empty - branch node selection");
        return nullptr;
    }
    // The walk calls into the model, so an exception there is logged and answered like an id that
    // matches nothing; callers need to handle only null.
    try {
        return lookUp(school, type, *id);
    } catch (const std::exception& error) {
        LogSink::write(std::string("  Entity lookup failed: ") + error.what());
        return nullptr;
    }
}

}  // namespace morvalen
