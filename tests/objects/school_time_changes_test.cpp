/*
 * Checks what happens to placed sessions when the time grid changes. Each test loads a school from
 * JSON, triggers a change and compares day, hour and status of the sessions afterwards. There are
 * two paths: a structural reset goes through the whole school and keeps each place that still
 * fits, while giving one course another collection unplaces all sessions of that course and leaves
 * the rest alone. During loading neither statuses nor places are touched.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_tree_fixture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

// Group A's Maths (21) holds sessions 1 (fits), 2 (runs past the last slot) and 3 (unplaced).
std::shared_ptr<School> placedSchool() {
    // Starts from the shared course fixture and only adds the session ids. Lecture and sessions
    // must name each other: the ids stand in the lecture here, and lectureID 21 stands in each
    // session below.
    Json course = testing::twoGroupCourse();
    course["studentGroups"][0]["groupLectures"][0]["sessionIDs"] = {"1", "2", "3"};
    // With Break and Lunch off, the loaded school has exactly the three sessions listed here, so
    // the tests can address them by position.
    Json body{{"generateBreakSessions", false}, {"generateLunchSessions", false}};
    // Borrows the standard week of a fresh school, so the grid has five days (0 to 4) with eight
    // slots each (0 to 7).
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    // Json::array states that a list with one element is meant. Bare braces around a single JSON
    // value can be read as a copy of that value.
    body["courses"] = Json::array({course});
    // Session 2 starts in slot 7 and is two slots long, so it would need slot 8, which the day
    // does not have. Status 0 loads as fixed and 3 as locked, and a day and hour of -1 mean that
    // there is no place.
    body["sessions"] = Json::parse(R"([
        {"id": 1, "day": 1, "hour": 2, "length": 1, "status": 0, "lectureID": "21", "type": "StandBySession"},
        {"id": 2, "day": 4, "hour": 7, "length": 2, "status": 3, "lectureID": "21", "type": "StandBySession"},
        {"id": 3, "day": -1, "hour": -1, "length": 1, "status": 5, "lectureID": "21",
         "type": "StandBySession"}])");
    return School::fromJson(body);
}

TEST(SchoolTimeChanges, StructuralResetFreesPlacedLectureSessions) {
    auto school = placedSchool();
    // Created after loading, so that the capture holds only the messages of the reset.
    LogCapture log;
    school->structuralTimeChange();
    const auto sessions = school->sessions();
    ASSERT_EQ(sessions.size(), 3u);
    // The reset takes away the fixed status even where the place is still good: session 1 becomes
    // free but stays on day 1, slot 2.
    EXPECT_EQ(sessions[0]->status, SessionStatus::free);
    EXPECT_EQ(sessions[0]->getDay(), 1);
    EXPECT_EQ(sessions[0]->getHour(), 2);
    EXPECT_EQ(sessions[1]->status, SessionStatus::free);
    // Session 2 overruns the day, so it loses its place and goes back to -1/-1.
    EXPECT_EQ(sessions[1]->getDay(), -1);
    EXPECT_EQ(sessions[1]->getHour(), -1);
    // A session without a place is passed over and keeps its status.
    EXPECT_EQ(sessions[2]->status, SessionStatus::unscheduled);
    EXPECT_TRUE(
        log.containsSubstring("School: Structural time change detected (TC: ALL). Starting cascading reset..."));
}

TEST(SchoolTimeChanges, NothingResetsWhileLoading) {
    auto school = placedSchool();
    school->setLoading(true);
    // The change arrives while loading is on and is dropped, not postponed: after
    // setLoading(false) session 1 is still fixed and session 2 still sits on day 4.
    school->timeChanged();
    school->setLoading(false);
    EXPECT_EQ(school->sessions()[0]->status, SessionStatus::fixed);
    EXPECT_EQ(school->sessions()[1]->getDay(), 4);
}

// placedSchool's body with a second collection (id 2) that no course uses, a meeting with a
// locked session that fits (4) and one beyond the grid (5), and a second course whose group D
// holds the fixed session 7 of lecture 51.
Json twoCollectionBody() {
    Json course = testing::twoGroupCourse();
    course["studentGroups"][0]["groupLectures"][0]["sessionIDs"] = {"1", "2", "3"};
    Json body{{"generateBreakSessions", false}, {"generateLunchSessions", false}};
    Json main = School::create()->toJson()["timeCollections"][0];
    // A copy of the main week with only id and name changed. As both grids are equal, a session
    // that loses its place on a switch cannot have lost it for lack of room.
    Json second = main;
    second["id"] = 2;
    second["name"] = "Second";
    body["timeCollections"] = Json::array({main, second});
    body["courses"] = Json::array({course, Json::parse(R"({"id": 2, "name": "Second year",
        "courseLectures": [{"id": 8, "name": "Maths", "groupLectureIDs": ["51"]}],
        "studentGroups": [{"id": 14, "name": "D", "groupLectures": [
            {"id": 51, "name": "Maths", "courseLectureID": "8", "sessionIDs": ["7"]}]}]})")});
    body["meetings"] = Json::parse(R"([{"id": 2, "name": "Staff", "sessionIDs": ["4", "5"]}])");
    // Sessions 4 and 5 have no lectureID, as they belong to the meeting through its sessionIDs.
    // Session 5 starts in slot 8, one past the last slot 7, and session 2 again overruns the day.
    body["sessions"] = Json::parse(R"([
        {"id": 1, "day": 1, "hour": 2, "length": 1, "status": 0, "lectureID": "21", "type": "SimpleLectureSession"},
        {"id": 2, "day": 4, "hour": 7, "length": 2, "status": 3, "lectureID": "21", "type": "SimpleLectureSession"},
        {"id": 3, "day": -1, "hour": -1, "length": 1, "status": 5, "lectureID": "21",
         "type": "SimpleLectureSession"},
        {"id": 4, "day": 0, "hour": 0, "length": 1, "status": 3, "type": "MeetingSession"},
        {"id": 5, "day": 4, "hour": 8, "length": 1, "status": 0, "type": "MeetingSession"},
        {"id": 7, "day": 2, "hour": 5, "length": 1, "status": 0, "lectureID": "51", "type": "SimpleLectureSession"}])");
    return body;
}

// Groups the three expected values, so that a call reads as one braced place such as {1, 2, free}.
struct SessionPlace {
    std::int64_t day;
    std::int64_t hour;
    SessionStatus status;
};

void expectPlacement(const School& school, std::int64_t sessionId, SessionPlace expected) {
    auto session = school.findSessionById(std::to_string(sessionId));
    // ASSERT_NE leaves only this helper, not the calling test, so the remaining sessions are still
    // checked. The id goes into each message because all failures report lines of this helper.
    ASSERT_NE(session, nullptr) << sessionId;
    EXPECT_EQ(session->getDay(), expected.day) << "session " << sessionId;
    EXPECT_EQ(session->getHour(), expected.hour) << "session " << sessionId;
    EXPECT_EQ(session->status, expected.status) << "session " << sessionId;
}

TEST(SchoolTimeChanges, EditingACollectionNoCourseUsesStillFreesTheWholeSchool) {
    auto school = School::fromJson(twoCollectionBody());
    LogCapture log;
    // The edit itself sets off the reset; no further call is needed. No session occupies day 0,
    // slot 7, so the freed statuses come from the reset as a whole and not from a collision.
    school->timeCollections()[1]->setSlotType(0, 7, slotTypeBreak);
    expectPlacement(*school, 1, {1, 2, SessionStatus::free});
    expectPlacement(*school, 2, {-1, -1, SessionStatus::free});
    expectPlacement(*school, 3, {-1, -1, SessionStatus::unscheduled});
    expectPlacement(*school, 7, {2, 5, SessionStatus::free});
    expectPlacement(*school, 4, {0, 0, SessionStatus::free});    // fits: keeps its slot
    expectPlacement(*school, 5, {-1, -1, SessionStatus::free});  // beyond the grid
    EXPECT_TRUE(log.contains("INFO: School: Cascading reset completed."));
}

TEST(SchoolTimeChanges, ChangingACourseCollectionUnplacesOnlyThatCourse) {
    auto school = School::fromJson(twoCollectionBody());
    auto course = school->findCourseById(1);
    auto second = school->timeCollections()[1];
    LogCapture log;
    // Session 1 would fit the new collection just as well, yet it is unplaced: a switch of
    // collection does not look for places to keep.
    school->changeCourseTimeCollection(course, second);
    EXPECT_EQ(course->getTimeCollection(), second);
    expectPlacement(*school, 1, {-1, -1, SessionStatus::free});
    expectPlacement(*school, 2, {-1, -1, SessionStatus::free});
    // Here the unplaced session becomes free, whereas the structural reset leaves it unscheduled.
    expectPlacement(*school, 3, {-1, -1, SessionStatus::free});
    // Session 7 belongs to the other course and session 4 to a meeting, so both keep place and
    // status.
    expectPlacement(*school, 7, {2, 5, SessionStatus::fixed});
    expectPlacement(*school, 4, {0, 0, SessionStatus::locked});
    // The three escaped bytes are the UTF-8 form of a dash. The blank after \x94 also ends the
    // escape, since a hex digit directly behind it would be read as part of it.
    EXPECT_TRUE(
        log.contains("INFO: School: Changing TimeCollection of course \"First year\" to \"Second\" "
                     "\xE2\x80\x94 freeing all its sessions and re-placing Break/Lunch."));
}

}  // namespace
}  // namespace morvalen
