/*
 * Exercises converting a course lecture between its simple and its multi form, in both directions.
 * The conversion swaps the object the course holds while keeping its id, and gives the groups
 * lectures of the new kind. Two tests build their school in code; the last edits a JSON body
 * before making the school from it. Ids of group lectures and sessions that the conversion
 * replaces have to be collected before the call, since the groups no longer lead to them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <set>

#include "objects/course.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/mv_color.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "services/lecture_conversion_service.h"
#include "support/multi_lecture_school.h"

namespace morvalen {
namespace {

using testing::Json;

// Course "Year 1" with groups A and B and the simple lecture "Maths" (3 sessions as 2 + 1).
struct SimpleLectureSchool {
    std::shared_ptr<School> school = School::create("S");
    std::shared_ptr<Course> course = std::make_shared<Course>("Year 1");
    std::shared_ptr<CourseSimpleLecture> maths = std::make_shared<CourseSimpleLecture>("Maths");

    // The lecture gets its hours, distribution and attributes before the groups join, so the group
    // lectures start from finished data. Two groups times the two parts of 2 + 1 give four
    // sessions.
    SimpleLectureSchool() {
        school->generateBreakSessions = false;
        school->generateLunchSessions = false;
        school->addCourse(course);
        maths->setSessionsPerWeek(3);
        maths->updateDistribution({2, 1});
        maths->setColor(MVColor::forName("Maths"));
        maths->setAlias("MA");
        maths->lectureType = "practice";
        maths->optional = true;
        maths->active = false;
        course->addLecture(maths);
        course->addGroup(std::make_shared<StudentGroup>("A"));
        course->addGroup(std::make_shared<StudentGroup>("B"));
    }

    // Takes the sessions of every lecture in every group without filtering, so the result is right
    // only while the groups hold nothing but Maths.
    std::vector<std::string> sessionIdsOfMaths() {
        std::vector<std::string> ids;
        for (const auto& group : course->studentGroups()) {
            for (const auto& lecture : group->getLectures()) {
                for (const auto& id : lecture->sessionIDs()) ids.push_back(id);
            }
        }
        return ids;
    }
};

TEST(LectureConversionService, SimpleToMultiKeepsTheLectureAndRebuildsGroupLectures) {
    SimpleLectureSchool built;
    auto room = built.school->addRoom(std::make_shared<RoomInstance>("Lab"));
    built.maths->assignRoom(room);
    built.maths->getWisher()->setWish(0, 0, 2);
    // Copied before the conversion, as the checks below need the old ids to prove that no group
    // lecture id is reused.
    std::set<std::int64_t> oldGroupLectures;
    for (const auto& group : built.course->studentGroups()) {
        for (const auto& lecture : group->getLectures()) oldGroupLectures.insert(lecture->id);
    }
    const auto oldSessions = built.sessionIdsOfMaths();
    // Two groups with two sessions each. Stopping on another count keeps the final loop over the
    // old ids from passing on an empty list.
    ASSERT_EQ(oldSessions.size(), 4u);
    const std::int64_t id = built.maths->id;

    auto multi = LectureConversionService::convertToMultiLecture(built.maths, built.course);

    // Compares pointers: the course must hold the very object that was returned, under the id the
    // simple lecture had.
    ASSERT_EQ(built.course->getLecture(id), multi);
    EXPECT_EQ(multi->getName(), "Maths");
    EXPECT_EQ(multi->color(), MVColor::forName("Maths"));
    EXPECT_EQ(multi->getAlias(), std::optional<std::string>("MA"));
    EXPECT_EQ(multi->getSessionsPerWeek(), 3);
    EXPECT_EQ(multi->getDistribution(), (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(multi->lectureType, "practice");
    EXPECT_TRUE(multi->optional);
    EXPECT_FALSE(multi->active);
    // Carried over: the lecture's own rooms and wishes.
    EXPECT_EQ(multi->roomIDs(), std::vector<std::string>{std::to_string(room->id)});
    EXPECT_EQ(multi->getWisher()->getWish(0, 0), 2);

    for (const auto& group : built.course->studentGroups()) {
        const auto lectures = group->getLectures();
        // Has to end the test on failure, because front() on an empty list is undefined.
        ASSERT_EQ(lectures.size(), 1u) << group->getName();
        auto groupMulti = std::dynamic_pointer_cast<GroupMultiLecture>(lectures.front());
        ASSERT_NE(groupMulti, nullptr);
        EXPECT_EQ(oldGroupLectures.count(groupMulti->id), 0u);
        EXPECT_EQ(groupMulti->courseLectureID(), std::optional<std::string>(std::to_string(id)));
        EXPECT_TRUE(groupMulti->subLectures().empty());
        EXPECT_TRUE(groupMulti->professorIDs().empty());
        EXPECT_EQ(groupMulti->sessionIDs().size(), 2u);  // from the distribution 2 + 1
    }
    for (const auto& old : oldSessions) EXPECT_EQ(built.school->findSessionById(old), nullptr) << old;
    // Refused prepared lectures leave no trace in the ids.
    for (const auto& listed : multi->groupLectureIDs()) {
        EXPECT_EQ(oldGroupLectures.count(std::stoll(listed)), 0u) << listed;
    }
}

TEST(LectureConversionService, LectureWithoutGroupLecturesConverts) {
    auto school = School::create("S");
    auto course = std::make_shared<Course>("Year 2");
    school->addCourse(course);
    auto lecture = std::make_shared<CourseSimpleLecture>("Art");
    lecture->setSessionsPerWeek(1);
    course->addLecture(lecture);
    // No group has joined yet, so the conversion has only the course lecture itself to replace.
    ASSERT_TRUE(lecture->groupLectureIDs().empty());
    auto multi = LectureConversionService::convertToMultiLecture(lecture, course);
    EXPECT_EQ(course->getLecture(multi->id), multi);
    // A group that joins later takes the new form.
    course->addGroup(std::make_shared<StudentGroup>("A"));
    // Counts just the multi lectures, so anything else the group may hold does not matter; unlike
    // SimpleLectureSchool, this school leaves break and lunch generation as it is.
    std::int64_t multis = 0;
    for (const auto& held : course->studentGroups().front()->getLectures()) {
        if (std::dynamic_pointer_cast<GroupMultiLecture>(held)) ++multis;
    }
    EXPECT_EQ(multis, 1);
}

TEST(LectureConversionService, MultiBackToSimpleReleasesTheBranches) {
    Json body = testing::multiLectureBody();
    // A reference into body, so the edits below change the JSON itself and must come before the
    // school is built from it.
    Json& branches = body["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"];
    branches[0]["professorIDs"] = {"1"};
    branches[0]["roomIDs"] = {"1"};
    testing::MultiLectureSchool built(body);
    ASSERT_NE(built.languages, nullptr);

    auto simple = LectureConversionService::convertFromMultiLecture(built.languages, built.course);

    EXPECT_EQ(simple->id, 5);
    EXPECT_EQ(built.course->getLecture(5), simple);
    // The cast gives null for an object of another type, so this shows that id 5 no longer leads
    // to a multi lecture.
    EXPECT_EQ(std::dynamic_pointer_cast<CourseMultiLecture>(built.course->getLecture(5)), nullptr);
    for (std::int64_t groupId : {11, 12, 13}) {
        const auto lectures = built.school->findStudentGroupById(groupId)->getLectures();
        ASSERT_EQ(lectures.size(), 1u) << groupId;
        EXPECT_NE(std::dynamic_pointer_cast<GroupSimpleLecture>(lectures.front()), nullptr);
    }
}

}  // namespace
}  // namespace morvalen
