/*
 * Builders and lookups for tests that need a school with courses, lectures, groups and sessions.
 * The builders go from the school downwards and hand back the new object, so that a test can
 * change it further. The lookups compare IDs or addresses and leave the school as it is. The
 * factory scope sets state shared by the whole process, so it must be alive before a step that
 * generates sessions.
 */
#pragma once

// Schools built through the model's own operations (addCourse, addLecture, addGroup), the way the
// screens build them, with the application's session factory installed.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/shell_services.h"
#include "objects/student_group.h"
#include "time/time_collection.h"

namespace morvalen::testing {

// Generated sessions are SimpleLectureSessions while it lives, as in the application.
class LectureSessionFactoryScope {
public:
    // The destructor clears the factory and does not put back an earlier one, so with two nested
    // scopes the end of the inner one leaves none installed.
    LectureSessionFactoryScope() { shell::installLectureSessionFactory(); }
    ~LectureSessionFactoryScope() { School::sessionFactory() = nullptr; }
    // A copy would clear the factory at its own end while the first scope is still in use.
    LectureSessionFactoryScope(const LectureSessionFactoryScope&) = delete;
    LectureSessionFactoryScope& operator=(const LectureSessionFactoryScope&) = delete;
};

inline std::shared_ptr<School> schoolWith(bool lunch, bool breaks) {
    auto school = School::create("Test school");
    // Both switches are set before a course exists, because adding a course brings in its Lunch
    // and Break lectures.
    school->generateLunchSessions = lunch;
    school->generateBreakSessions = breaks;
    return school;
}

inline std::shared_ptr<Course> addCourseTo(School& school, const std::string& name) {
    // Returns the school's answer, not the object passed in.
    return school.addCourse(std::make_shared<Course>(name));
}

inline std::shared_ptr<CourseLecture> addLectureTo(Course& course, const std::string& name,
                                                   DiverRole role = DiverRole::common) {
    auto lecture = std::make_shared<CourseSimpleLecture>(name);
    // The role comes before addLecture, which uses it to choose the groups that take the lecture.
    // The name must be new in the course, as a refusal is not passed on to the caller.
    lecture->diverRole = role;
    course.addLecture(lecture);
    return lecture;
}

inline std::shared_ptr<StudentGroup> addGroupTo(Course& course, const std::string& name,
                                                GroupKind kind = GroupKind::normal) {
    auto group = std::make_shared<StudentGroup>(name);
    // Set before addGroup, which picks the group's lectures by its kind. The name must be unused
    // here too, or the returned group is not the one in the course.
    group->kind = kind;
    course.addGroup(group);
    return group;
}

// The group's group lecture of a course lecture, or none.
inline std::shared_ptr<GroupLecture> groupLectureOf(const StudentGroup& group, const CourseLecture& lecture) {
    for (const auto& groupLecture : group.getLectures()) {
        // The course lecture's ID is optional text, so a group lecture without one equals no
        // number and is passed over.
        if (groupLecture->courseLectureID() == std::to_string(lecture.id)) return groupLecture;
    }
    return nullptr;
}

inline std::vector<std::string> courseLectureIdsOf(const StudentGroup& group) {
    std::vector<std::string> ids;
    for (const auto& lecture : group.getLectures()) ids.push_back(lecture->courseLectureID().value_or("none"));
    // The IDs sort as text, so "10" comes before "9"; expected lists have to be sorted the same
    // way.
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline bool schoolHolds(const School& school, const Session& session) {
    // The list is held in a local so that both iterators belong to the same container. Sessions
    // are compared by address, so an equal ID is not enough.
    const auto all = school.sessions();
    return std::any_of(all.begin(), all.end(), [&](const auto& present) { return present.get() == &session; });
}

// Merges the two sessions into a new multi-session of the school.
inline std::shared_ptr<MultiSession> synchronise(School& school, const std::shared_ptr<Session>& first,
                                                 const std::shared_ptr<Session>& second) {
    auto multi = std::make_shared<MultiSession>();
    // The multi-session joins the school before it takes the two sessions, whose group lectures
    // then list its ID in place of their own.
    school.addSession(multi);
    multi->addSession(first);
    multi->addSession(second);
    return multi;
}

}  // namespace morvalen::testing
