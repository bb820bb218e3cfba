#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/course_tree_fixture.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

// Group A's Maths (21) holds sessions 1 (fits), 2 (runs past the last slot) and 3 (unplaced).
std::shared_ptr<School> placedSchool() {
    Json course = testing::twoGroupCourse();
    course["studentGroups"][0]["groupLectures"][0]["sessionIDs"] = {"1", "2", "3"};
    Json body{{"generateBreakSessions", false}, {"generateLunchSessions", false}};
    body["timeCollections"] = School::create()->toJson()["timeCollections"];
    body["courses"] = Json::array({course});
    body["sessions"] = Json::parse(R"([
        {"id": 1, "day": 1, "hour": 2, "length": 1, "status": 0, "lectureID": "21", "type": "StandBySession"},
        {"id": 2, "day": 4, "hour": 7, "length": 2, "status": 3, "lectureID": "21", "type": "StandBySession"},
        {"id": 3, "day": -1, "hour": -1, "length": 1, "status": 5, "lectureID": "21",
         "type": "StandBySession"}])");
    return School::fromJson(body);
}

TEST(SchoolTimeChanges, StructuralResetFreesPlacedLectureSessions) {
    auto school = placedSchool();
    LogCapture log;
    school->structuralTimeChange();
    const auto sessions = school->sessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0]->status, SessionStatus::free);
    EXPECT_EQ(sessions[0]->getDay(), 1);
    EXPECT_EQ(sessions[0]->getHour(), 2);
    EXPECT_EQ(sessions[1]->status, SessionStatus::free);
    EXPECT_EQ(sessions[1]->getDay(), -1);
    EXPECT_EQ(sessions[1]->getHour(), -1);
    EXPECT_EQ(sessions[2]->status, SessionStatus::unscheduled);
    EXPECT_TRUE(log.containsSubstring("School: Structural time change detected (TC: ALL). Starting cascading reset..."));
}

TEST(SchoolTimeChanges, NothingResetsWhileLoading) {
    auto school = placedSchool();
    school->setLoading(true);
    school->timeChanged();
    school->setLoading(false);
    EXPECT_EQ(school->sessions()[0]->status, SessionStatus::fixed);
    EXPECT_EQ(school->sessions()[1]->getDay(), 4);
}

}  // namespace
}  // namespace morvalen
