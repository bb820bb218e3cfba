// School removal of courses, course lectures and student groups, and the removal of a group
// lecture's sessions that all three (and the course structure) rely on.

#include <algorithm>
#include <set>
#include <string>

#include "events/school_event_type.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"

namespace morvalen {

std::int64_t School::removeGroupLectureSessions(const std::vector<std::shared_ptr<GroupLecture>>& lectures) {
    std::set<std::string> doomed;
    std::vector<std::shared_ptr<MultiSession>> joined;
    for (const auto& lecture : lectures) {
        if (!lecture) continue;
        for (const auto& session : lecture->sessions()) {
            if (auto multi = std::dynamic_pointer_cast<MultiSession>(session)) joined.push_back(std::move(multi));
        }
        // A multi-session is shared with other groups: leave it, so only this lecture's own
        // sessions go and the others get theirs back.
        lecture->desyncAllSessions();
        for (const auto& sessionId : lecture->sessionIDs()) doomed.insert(sessionId);
    }
    // A multi-session that dissolved on leaving holds nothing any more and no one lists it.
    for (const auto& multi : joined) {
        if (multi->getNumChildSessions() == 0) doomed.insert(std::to_string(multi->id));
    }
    const auto before = _sessions.size();
    std::erase_if(_sessions, [&](const std::shared_ptr<Session>& session) {
        return doomed.contains(std::to_string(session->id));
    });
    const auto removed = static_cast<std::int64_t>(before - _sessions.size());
    if (removed == 0) return 0;
    _invalidateSessionIndex();
    reconcileSessionReferences();
    notifyListeners();
    return removed;
}

bool School::removeCourse(std::int64_t wantedId) {
    const auto course = findCourseById(wantedId);
    if (!course) return false;
    std::vector<std::int64_t> lectureIds;
    for (const auto& lecture : course->courseLectures()) lectureIds.push_back(lecture->id);
    // The Lunch and Break pseudo-lectures are refused there and leave with the course.
    for (const auto lectureId : lectureIds) removeCourseLecture(lectureId);
    std::vector<std::int64_t> groupIds;
    for (const auto& group : course->studentGroups()) groupIds.push_back(group->id);
    for (const auto groupId : groupIds) removeStudentGroup(groupId);
    _fireEvent(SchoolEventType::delete_, course);
    course->setDeleted();
    course->releaseResources();
    std::erase_if(_courses, [&](const std::shared_ptr<Course>& present) { return present->id == wantedId; });
    notifyListeners();
    return true;
}

bool School::removeCourseLecture(std::int64_t wantedId) {
    if (wantedId < 0) return false;
    std::shared_ptr<Course> holder;
    std::shared_ptr<CourseLecture> lecture;
    for (const auto& course : courses()) {
        lecture = course->getLecture(wantedId);
        if (lecture) {
            holder = course;
            break;
        }
    }
    if (!lecture) return false;
    std::vector<std::pair<std::shared_ptr<StudentGroup>, std::shared_ptr<GroupLecture>>> taken;
    std::vector<std::shared_ptr<GroupLecture>> groupLectures;
    for (const auto& group : studentGroups()) {
        for (const auto& groupLecture : group->getLectures()) {
            const auto courseLecture = groupLecture->courseLecture();
            if (courseLecture && courseLecture->id == wantedId) {
                taken.emplace_back(group, groupLecture);
                groupLectures.push_back(groupLecture);
            }
        }
    }
    // The group lectures leave their groups below; their sessions must not stay behind, placed and
    // owned by no one.
    removeGroupLectureSessions(groupLectures);
    for (const auto& [group, groupLecture] : taken) group->deleteLecture(groupLecture);
    holder->deleteLecture(lecture);
    notifyListeners();
    return true;
}

bool School::removeStudentGroup(std::int64_t wantedId) {
    const auto group = findStudentGroupById(wantedId);
    if (!group) return false;
    const auto lectures = group->getLectures();
    removeGroupLectureSessions(lectures);
    for (const auto& lecture : lectures) group->deleteLecture(lecture);
    if (const auto course = group->getCourse()) course->removeStudentGroup(group);
    group->setDeleted();
    group->releaseResources();
    _markSessionResourcesStale();
    notifyListeners();
    return true;
}

}  // namespace morvalen
