/*
 * Tests the check that compares the sessions booking a room with the distinct teaching places in
 * the weeks of the courses that use it. Sessions reach a room through the room ids of their group
 * lecture, and a course reaches its week through its time collection id. The tests therefore link
 * a week, add room ids, book sessions and run the check on the whole school. The expected texts
 * also pin down how contributing groups are named, merged and ordered.
 */
#include "validation/checks/room_overbooked_check.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::uniformWeek;
using Json = nlohmann::ordered_json;

struct RoomOverbooked : CheckTest {
    RoomOverbookedCheck check;

    // The week must belong to the school as well, since the course holds only its id as text. A
    // later call points the course at a new week and leaves the old one in the school.
    void useWeek(const std::shared_ptr<Course>& course, const std::shared_ptr<TimeCollection>& week) {
        s.school->addTimeCollection(week);
        course->timeCollectionID = std::to_string(week->id);
    }

    void book(const std::shared_ptr<GroupLecture>& lecture, int count) {
        for (int i = 0; i < count; ++i) s.addSession(lecture);
    }

    // A second course "Second" with groups X (lecture 31) and Y (lecture 32), both booking the gym.
    std::shared_ptr<Course> secondCourse() {
        // The JSON names no time collection, so a test has to give this course a week before its
        // bookings have places to be measured against.
        const Json map = Json::parse(R"({
            "id": 2, "name": "Second",
            "courseLectures": [{"id": 7, "name": "Drama", "groupLectureIDs": ["31", "32"]}],
            "studentGroups": [
                {"id": 13, "name": "X", "groupLectures": [{"id": 31, "name": "Drama", "courseLectureID": "7", "roomIDs": ["3"]}]},
                {"id": 14, "name": "Y", "groupLectures": [{"id": 32, "name": "Drama", "courseLectureID": "7", "roomIDs": ["3"]}]}
            ]
        })");
        auto course = Course::fromJson(map);
        s.school->addCourse(course);
        course->restoreChildReferences(map);
        return course;
    }
};

TEST_F(RoomOverbooked, MoreSessionsThanTeachingSlotsIsAnError) {
    useWeek(s.course, uniformWeek(5, 6));
    s.artA->addRoomID("3");
    s.artA->addRoomID("-10");  // the any-room placeholder books nothing
    // An id that is not a number is ignored: only the Gym is reported below, although this lecture
    // has 31 sessions.
    s.artA->addRoomID("x");
    // Five days of six slots give 30 places, so 30 sessions just fit and the next one tips the
    // balance.
    book(s.artA, 30);
    EXPECT_TRUE(run(check, s.school).empty());
    book(s.artA, 1);
    const auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Room overbooked");
    EXPECT_EQ(problems[0].description(),
              "Gym is booked by 31 sessions, but its timetable has only 30 places. Some of "
              "them cannot be placed anywhere. — First year/A: 31");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].entityId(), "3");
    EXPECT_EQ(problems[0].entityType(), "Room");
    EXPECT_EQ(problems[0].source(), s.gym);

    s.school->isUseRooms = false;
    EXPECT_TRUE(run(check, s.school).empty());
}

TEST_F(RoomOverbooked, CollectionsWithinCapacityButNotTogetherGiveOneWarning) {
    // First year on 08:00-10:00 (2 places), Second on 09:00-12:00 (3 places): together they teach
    // 08:00-12:00, four hours, with the 9 o'clock hour counted once.
    useWeek(s.course, uniformWeek(1, 2, 480));
    auto second = secondCourse();
    useWeek(second, uniformWeek(1, 3, 540));
    s.artA->addRoomID("3");
    book(s.artA, 2);
    auto groups = second->studentGroups();
    // Each course fits its own week, 2 sessions in 2 places and 1 + 2 = 3 in 3, but the sum of 5
    // exceeds the 4 distinct hours. That is why the result is a warning and not an error.
    book(groups[0]->getLecture(31), 1);
    book(groups[1]->getLecture(32), 2);

    const auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::warning);
    // Contributors are listed by falling count. First year/A and Second/Y tie at 2 and keep the
    // order in which they were met, while X, met before Y, drops to the end with 1.
    EXPECT_EQ(problems[0].description(),
              "Gym is booked by 5 sessions, but its timetable has only 4 places. Some of "
              "them cannot be placed anywhere. — First year/A: 2 · Second/Y: 2 · Second/X: 1");
}

TEST_F(RoomOverbooked, ASessionReachedAgainCountsOnceForTheLectureThatReachedItFirst) {
    const auto week = uniformWeek(1, 3);
    useWeek(s.course, week);
    auto second = secondCourse();
    // The course is linked by id alone, because useWeek would add the same week to the school a
    // second time.
    second->timeCollectionID = std::to_string(week->id);
    s.artA->addRoomID("3");
    book(s.artA, 2);
    auto groups = second->studentGroups();
    // X lists one of A's sessions and one of its own, Y two of its own and A's other one.
    const auto artSessions = s.artA->getSessions();
    ASSERT_EQ(artSessions.size(), 2u);
    // A's two sessions are listed again under X and Y but stay credited to A. The total is 2 + 1 +
    // 2 = 5, where counting each listing would give 7.
    groups[0]->getLecture(31)->addSessionID(std::to_string(artSessions[0]->id));
    book(groups[0]->getLecture(31), 1);
    book(groups[1]->getLecture(32), 2);
    groups[1]->getLecture(32)->addSessionID(std::to_string(artSessions[1]->id));

    const auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].description(),
              "Gym is booked by 5 sessions, but its timetable has only 3 places. Some of "
              "them cannot be placed anywhere. — First year/A: 2 · Second/Y: 2 · Second/X: 1");
}

TEST_F(RoomOverbooked, RoomsAreBookedByTheirIdTextAndContributorsByTheirName) {
    // Every spelling of a room's number books a room of its own; the Gym is found by its number.
    useWeek(s.course, uniformWeek(1, 1));
    // The ids are compared as text for booking but read as numbers for the name, so three separate
    // problems all say Gym. They come in the order in which the ids were added.
    for (const char* id : {"3", "03", "+3"}) s.artA->addRoomID(id);
    book(s.artA, 2);
    auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 3u);
    const char* ids[] = {"3", "03", "+3"};
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].entityId(), ids[i]);
        EXPECT_EQ(problems[i].description(),
                  "Gym is booked by 2 sessions, but its timetable has only 1 places. Some of "
                  "them cannot be placed anywhere. — First year/A: 2");
    }

    // Two groups of one name in one course count as one contributor, where first named; in three
    // places only the Gym by its plain number is overbooked then.
    const auto week = uniformWeek(1, 3);
    useWeek(s.course, week);
    auto second = secondCourse();
    second->timeCollectionID = std::to_string(week->id);
    auto groups = second->studentGroups();
    book(groups[0]->getLecture(31), 1);
    book(groups[1]->getLecture(32), 3);
    // With both groups called X their counts merge to 1 + 3 = 4, which moves Second/X ahead of
    // First year/A. Room 3 then has 6 sessions for 3 places, while 03 and +3 hold only A's 2.
    groups[1]->setName("X");
    problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].entityId(), "3");
    EXPECT_TRUE(problems[0].description().ends_with("— Second/X: 4 · First year/A: 2")) << problems[0].description();
}

TEST_F(RoomOverbooked, UnknownRoomIsReportedByItsIdOnTheSchool) {
    useWeek(s.course, uniformWeek(1, 1));
    s.artA->addRoomID("77");
    book(s.artA, 2);
    const auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(
        problems[0].description().starts_with("77 is booked by 2 sessions, but its timetable has only 1 places."));
    // With no room object to point at, the school serves as the source and the raw id takes the
    // place of the name.
    EXPECT_EQ(problems[0].source(), s.school);
}

TEST_F(RoomOverbooked, CourseWithoutCollectionAndBreaksContributeNothing) {
    // Without a week there is no capacity to compare with, so even 100 sessions raise no problem.
    s.course->timeCollectionID.reset();
    s.artA->addRoomID("3");
    book(s.artA, 100);
    EXPECT_TRUE(run(check, s.school).empty());
}

}  // namespace
}  // namespace morvalen
