#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/relations/lecture_relation.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "persistence/document_validator.h"
#include "objects/course_tree_fixture.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using testing::keysOf;

// A body whose groups need no Lunch and Break sessions laid.
Json quietBody() { return Json{{"generateBreakSessions", false}, {"generateLunchSessions", false}}; }

TEST(SchoolBody, WriterKeyOrder) {
    auto school = School::create();
    const auto keys = keysOf(school->toJson());
    auto at = [&](const std::string& key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
    EXPECT_EQ(keys.front(), "id");
    EXPECT_EQ(keys.back(), "sessions");
    EXPECT_EQ(at("seminars") + 1, at("generateBreakSessions"));
    EXPECT_EQ(at("generateBreakSessions") + 1, at("generateLunchSessions"));
    EXPECT_EQ(at("generateLunchSessions") + 1, at("timeCollections"));
    EXPECT_EQ(at("comments") + 1, at("nextSessionId"));
    EXPECT_EQ(at("nextSubLectureId") + 1, at("sessions"));
    EXPECT_EQ(at("sessions") - at("comments"), 14);
    EXPECT_EQ(school->toJson()["timeCollections"].size(), 1u);
}

TEST(SchoolBody, EmptyMapReadsAsDefaults) {
    auto school = School::fromJson(Json::object());
    EXPECT_EQ(school->id, 0);
    EXPECT_EQ(school->getName(), "");
    EXPECT_TRUE(school->timeCollections().empty());
    EXPECT_EQ(school->backupFrequency, 60);
    EXPECT_EQ(school->satisfactionLevel, 0.8);
    EXPECT_EQ(school->morningAfternoonBoundary, "13:00");
    EXPECT_EQ(school->afternoon, 7);
    EXPECT_EQ(school->lunchPause, 45);
    EXPECT_TRUE(school->generateLunchSessions);
    EXPECT_FALSE(school->schoolLoading());
    EXPECT_FALSE(school->logoPath().has_value());
}

TEST(SchoolBody, ScalarTypes) {
    EXPECT_THROW(School::fromJson(Json{{"backupFrequency", 60.0}}), TypeError);
    EXPECT_THROW(School::fromJson(Json{{"isUseRooms", "yes"}}), TypeError);
    EXPECT_THROW(School::fromJson(Json{{"createdDate", "yesterday"}}), FormatError);
    EXPECT_EQ(School::fromJson(Json{{"satisfactionLevel", 1}})->satisfactionLevel, 1.0);
}

TEST(SchoolBody, GuardRunsFirst) {
    Json body = Json::object();
    body["rooms"] = Json(std::vector<int>(100001, 0));
    try {
        School::fromJson(body);
        ADD_FAILURE() << "read";
    } catch (const DocumentValidationException& error) {
        EXPECT_EQ(error.message(), "Too many entries in \"rooms\": 100001 (max 100000).");
    }
}

TEST(SchoolBody, UnknownRelationTypeIsDropped) {
    Json body = Json::object();
    body["lectureRelations"] = Json::parse(R"([{"relationType": "Sometimes"}, {}, {"relationType": "AlwaysBefore"}])");
    auto school = School::fromJson(body);
    ASSERT_EQ(school->lectureRelations().size(), 1u);
    EXPECT_EQ(school->lectureRelations()[0]->getSchool(), school);
}

TEST(SchoolBodyRepairs, DuplicateGroupLectureIdsAreRenumbered) {
    Json course = testing::twoGroupCourse();
    course["studentGroups"][1]["groupLectures"][0]["id"] = 21;  // B's Maths clashes with A's
    course["courseLectures"][0]["groupLectureIDs"] = {"21", "21"};
    Json body = quietBody();
    body["nextGroupLectureId"] = 5;
    body["courses"] = Json::array({course});
    auto school = School::fromJson(body);
    std::vector<std::int64_t> ids;
    for (const auto& lecture : school->getGroupLectures()) ids.push_back(lecture->id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{21, 22, 25, 24}));
    EXPECT_EQ(school->idGenerator().nextGroupLectureId(), 26);
    auto maths = school->findCourseLectureById("5");
    ASSERT_NE(maths, nullptr);
    EXPECT_EQ(maths->groupLectureIDs(), (std::vector<std::string>{"21", "25"}));
}

TEST(SchoolBodyRepairs, FixedSessionWithoutPlaceLoadsFree) {
    Json body = quietBody();
    body["sessions"] = Json::parse(
        R"([{"id": 3, "day": -1, "hour": 2, "status": 0, "type": "StandBySession"},
            {"id": 4, "day": 1, "hour": 2, "status": 0, "type": "StandBySession"}])");
    auto school = School::fromJson(body);
    ASSERT_EQ(school->sessions().size(), 2u);
    EXPECT_EQ(school->sessions()[0]->status, SessionStatus::free);
    EXPECT_EQ(school->sessions()[1]->status, SessionStatus::fixed);
    EXPECT_EQ(school->idGenerator().counter(IdKind::session), 5);
}

TEST(SchoolBodyRepairs, MeetingWithoutSessionGetsOne) {
    LogCapture log;
    Json body = quietBody();
    body["nextSessionId"] = 40;
    body["meetings"] = Json::parse(R"([{"id": 2, "name": "Staff", "sessionIDs": ["99"]}])");
    auto school = School::fromJson(body);
    auto meeting = school->findMeetingById(2);
    ASSERT_NE(meeting, nullptr);
    ASSERT_EQ(meeting->getSessions().size(), 1u);
    auto session = meeting->getSessions()[0];
    EXPECT_NE(std::dynamic_pointer_cast<MeetingSession>(session), nullptr);
    EXPECT_EQ(session->id, 40);
    EXPECT_EQ(session->getDay(), -1);
    EXPECT_EQ(meeting->sessionIDs(), std::vector<std::string>{"40"});
    EXPECT_TRUE(log.containsSubstring("Meeting 2 (\"Staff\") had no session; created session 40"));
}

TEST(SchoolBody, WriteReadWriteGivesTheSameBody) {
    Json body = quietBody();
    body["name"] = "North";
    body["cycles"] = {"ESO"};
    body["comments"] = "c";
    body["courses"] = Json::array({testing::twoGroupCourse()});
    body["meetings"] = Json::parse(R"([{"id": 2, "name": "Staff", "duration": 45}])");
    body["lectureRelations"] = Json::parse(R"([{"relationType": "NeverSameDay"}])");
    auto first = School::fromJson(body)->toJson();
    auto second = School::fromJson(first)->toJson();
    first.erase("lastModified");
    second.erase("lastModified");
    EXPECT_EQ(first.dump(), second.dump());
    EXPECT_EQ(first["name"], "North");
    EXPECT_EQ(first["meetings"].size(), 1u);
}

}  // namespace
}  // namespace morvalen
