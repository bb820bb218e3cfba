/*
 * Loads whole schools from ordered JSON bodies and checks what comes out: the defaults, the
 * errors, the order of reading and writing, and the repairs made to bodies whose ids or links do
 * not fit together. A test starts from a small body or a shared fixture, changes a few keys, and
 * hands it to School::fromJson. It then looks at the objects, the id counters or the log. The
 * round-trip tests write a loaded school, load that text again and compare the two writings, so
 * they cover reader and writer together. Log and trace catchers have to stand before the load,
 * because the lines they look for are written during it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_tree_fixture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/relations/lecture_relation.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "persistence/document_validator.h"
#include "support/multi_lecture_school.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using testing::keysOf;

// A body whose groups need no Lunch and Break sessions laid.
Json quietBody() {
    // Leaving the keys out would not do: an empty body reads with generateLunchSessions true, and
    // laid sessions could disturb the exact session counts and ids compared below.
    return Json{{"generateBreakSessions", false}, {"generateLunchSessions", false}};
}

TEST(SchoolBody, EverythingLoadedCarriesOneTimeOfLoadingAndLaterChangesTheirOwn) {
    Json body = quietBody();
    body["professors"] = Json::array({Json{{"id", 1}, {"name", "Ada"}}});
    body["rooms"] = Json::array({Json{{"id", 1}, {"name", "Lab"}}});
    // Enough sessions for them to be read on a worker, which must stamp them the same.
    Json sessions = Json::array();
    for (int id = 1; id <= 1200; ++id) sessions.push_back(Json{{"id", id}, {"type", "StandBySession"}});
    body["sessions"] = std::move(sessions);

    // The two clock readings bracket the load, so a stamp between them must have been taken while
    // fromJson ran. The equality checks further down then show that the sessions, the teacher and
    // the room share that one stamp.
    const auto before = MVObject::Clock::now();
    const auto school = School::fromJson(body);
    const auto after = MVObject::Clock::now();
    const auto loadedAt = school->lastModified();
    EXPECT_GE(loadedAt, before);
    EXPECT_LE(loadedAt, after);
    ASSERT_EQ(school->sessions().size(), 1200u);
    // ASSERT stops at the first session that differs, where EXPECT could report 1200 failures.
    for (const auto& session : school->sessions()) ASSERT_EQ(session->lastModified(), loadedAt);
    EXPECT_EQ(school->professors().at(0)->lastModified(), loadedAt);
    EXPECT_EQ(school->rooms().at(0)->lastModified(), loadedAt);

    // The load's moment ended with it.
    while (MVObject::Clock::now() <= loadedAt) {
    }
    // The empty loop above waits until the clock has passed loadedAt. Without it a coarse clock
    // could give the same reading twice, and the strict comparison below would fail although a new
    // time was taken.
    school->professors().at(0)->markModified();
    EXPECT_GT(school->professors().at(0)->lastModified(), loadedAt);
    EXPECT_GT(School::fromJson(quietBody())->lastModified(), loadedAt);
}

// The writer fills an ordered_json, which keeps keys in the order they were added, so the position
// of a key is part of the written form and can be tested.
TEST(SchoolBody, WriterKeyOrder) {
    auto school = School::create();
    const auto keys = keysOf(school->toJson());
    // For a key that is not there, std::find gives the end, so the result is the number of keys,
    // one past the last valid position.
    auto at = [&](const std::string& key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
    EXPECT_EQ(keys.front(), "id");
    EXPECT_EQ(keys.back(), "sessions");
    EXPECT_EQ(at("seminars") + 1, at("generateBreakSessions"));
    EXPECT_EQ(at("generateBreakSessions") + 1, at("generateLunchSessions"));
    EXPECT_EQ(at("generateLunchSessions") + 1, at("timeCollections"));
    EXPECT_EQ(at("comments") + 1, at("nextSessionId"));
    EXPECT_EQ(at("nextSubLectureId") + 1, at("sessions"));
    // With nextSessionId directly after comments and nextSubLectureId directly before sessions, a
    // distance of 14 leaves 13 keys between comments and sessions. A key added in that stretch
    // changes this number.
    EXPECT_EQ(at("sessions") - at("comments"), 14);
    // A school made by create starts with one time collection, while one read from an empty body
    // has none, as the next test shows.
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
    // The loading state must be over when fromJson returns.
    EXPECT_FALSE(school->schoolLoading());
    EXPECT_FALSE(school->logoPath().has_value());
}

TEST(SchoolBody, ScalarTypes) {
    // The value is a whole number, but JSON holds 60.0 as a float, and an integer field refuses
    // that type. The other direction is allowed: the integer 1 is read into the floating
    // satisfactionLevel below.
    EXPECT_THROW(School::fromJson(Json{{"backupFrequency", 60.0}}), TypeError);
    EXPECT_THROW(School::fromJson(Json{{"isUseRooms", "yes"}}), TypeError);
    // Text is the right type for a date, so the failure is about its form: FormatError, not
    // TypeError.
    EXPECT_THROW(School::fromJson(Json{{"createdDate", "yesterday"}}), FormatError);
    EXPECT_EQ(School::fromJson(Json{{"satisfactionLevel", 1}})->satisfactionLevel, 1.0);
}

// The document reader runs the size guard before the model reads anything.
TEST(SchoolBody, GuardRunsFirst) {
    Json body = Json::object();
    // One entry above the limit of 100000. The entries are plain zeros and not room objects, so
    // getting the guard's message shows that the count was checked before an entry was read as a
    // room.
    body["rooms"] = Json(std::vector<int>(100001, 0));
    EXPECT_THAT([&] { (void)ApplicationFactory::createSchoolFromJson(body); },
                ::testing::ThrowsMessage<DocumentValidationException>(
                    ::testing::StrEq("Too many entries in \"rooms\": 100001 (max 100000).")));
}

// A large school's sessions are read beside the rest of it: the school still comes out in stored
// order, and a failure is still the first one in reading order (teachers before sessions).
TEST(SchoolBody, ALargeSchoolReadsItsSessionsInOrderAndFailsAtTheFirstFault) {
    // Builds the same large body each time, with a fault in a session, in the teacher, in both or
    // in neither.
    const auto body = [](bool badSession, bool badTeacher) {
        Json out = quietBody();
        out["sessions"] = Json::array();
        for (int id = 1; id <= 1500; ++id) out["sessions"].push_back({{"id", id}, {"type", "StandBySession"}});
        // Index 1400 is the session with id 1401, far down the list, so many good sessions come
        // before the fault.
        if (badSession) out["sessions"][1400]["day"] = "Monday";
        // The teachers are added to the body after the sessions, yet their fault has to win when
        // both are bad. The order of reading is therefore the reader's own, not the order of the
        // keys in the body.
        out["professors"] = Json::array({{{"id", 1}, {"name", badTeacher ? Json(7) : Json("Ada")}}});
        return out;
    };
    const auto school = School::fromJson(body(false, false));
    ASSERT_EQ(school->sessions().size(), 1500u);
    for (std::size_t i = 0; i < school->sessions().size(); ++i) {
        ASSERT_EQ(school->sessions()[i]->id, static_cast<std::int64_t>(i + 1));
    }
    // The third case is the one that tests the order: both faults are present and the message must
    // name the teacher's field, even if the session's fault is met earlier in time.
    const struct {
        bool badSession, badTeacher;
        const char* field;
    } cases[] = {{true, false, "\"day\""}, {false, true, "\"name\""}, {true, true, "\"name\""}};
    for (const auto& c : cases) {
        EXPECT_THAT([&] { (void)School::fromJson(body(c.badSession, c.badTeacher)); },
                    ::testing::ThrowsMessage<TypeError>(::testing::HasSubstr(c.field)))
            << c.badSession << c.badTeacher;
    }
}

// Of the three entries one has an unknown type, one has no type and one is known. Only the last is
// kept, and the other two do not make the load fail.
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
    // The stored counter lies far below the ids in use, so taking it as it stands would hand out
    // ids that could clash again.
    body["nextGroupLectureId"] = 5;
    body["courses"] = Json::array({course});
    auto school = School::fromJson(body);
    std::vector<std::int64_t> ids;
    for (const auto& lecture : school->getGroupLectures()) ids.push_back(lecture->id);
    // The first holder keeps 21. B's lecture gets one more than the highest id in use: 24 gives
    // 25, and 26 comes next. The order of the lectures does not change, so 25 stands before 24.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{21, 22, 25, 24}));
    EXPECT_EQ(school->idGenerator().nextGroupLectureId(), 26);
    auto maths = school->findCourseLectureById("5");
    ASSERT_NE(maths, nullptr);
    // The course lecture named 21 twice. The second mention has to follow the renumbered lecture,
    // or B's Maths would lose its link to the course lecture.
    EXPECT_EQ(maths->groupLectureIDs(), (std::vector<std::string>{"21", "25"}));
}

// Both sessions are stored with status 0, which reads as fixed. The first has day -1, so it has no
// place to be fixed at and becomes free; the second has a day and an hour and stays fixed.
TEST(SchoolBodyRepairs, FixedSessionWithoutPlaceLoadsFree) {
    Json body = quietBody();
    body["sessions"] = Json::parse(
        R"([{"id": 3, "day": -1, "hour": 2, "status": 0, "type": "StandBySession"},
            {"id": 4, "day": 1, "hour": 2, "status": 0, "type": "StandBySession"}])");
    auto school = School::fromJson(body);
    ASSERT_EQ(school->sessions().size(), 2u);
    EXPECT_EQ(school->sessions()[0]->status, SessionStatus::free);
    EXPECT_EQ(school->sessions()[1]->status, SessionStatus::fixed);
    // No counter is stored, so it starts one above the highest session id, 4.
    EXPECT_EQ(school->idGenerator().counter(IdKind::session), 5);
}

TEST(SchoolBodyRepairs, AMissingCounterStartsAboveTheHighestIdInUse) {
    struct Case {
        Json counter;  // the stored nextProfessorId, or null for none
        std::int64_t nextProfessor;
    };
    // Without the key (or with null) the teachers 3 and 7 make the next id 8; a stored counter is kept.
    for (const Case& c : {Case{nullptr, 8}, Case{Json(20), 20}}) {
        Json body = quietBody();
        body["professors"] = Json::parse(R"([{"id": 7, "name": "Ada"}, {"id": 3, "name": "Ben"}])");
        body["rooms"] = Json::parse(R"([{"id": 4, "name": "Lab"}])");
        if (!c.counter.is_null()) body["nextProfessorId"] = c.counter;
        auto school = School::fromJson(body);
        // Reading the counter does not use up an id: the teacher added below still gets this same
        // number.
        EXPECT_EQ(school->idGenerator().counter(IdKind::professor), c.nextProfessor);
        EXPECT_EQ(school->idGenerator().counter(IdKind::room), 5);
        const auto added = school->addProfessor(std::make_shared<Professor>("Cleo"));
        EXPECT_EQ(added->id, c.nextProfessor);
        // A set drops duplicates, so three teachers give a size of 3 only if their ids all differ.
        std::set<std::int64_t> ids;
        for (const auto& professor : school->professors()) ids.insert(professor->id);
        EXPECT_EQ(ids.size(), 3u) << "no id handed out twice";
    }
}

// Room ids of group lectures: the any-room placeholder counts as restored but no room keeps the
// lecture, a known room gains it as a user, and an id that is not a number is looked up as room 0.
TEST(SchoolBodyRepairs, LectureRoomsAreRelinkedAndUnknownOnesOnlyTraced) {
    Json course = testing::twoGroupCourse();
    // The three texts take the three paths in turn: the placeholder, a room that exists, and a
    // text that is not a number and finds no room.
    course["studentGroups"][0]["groupLectures"][0]["roomIDs"] = {"-10", "4", "lab"};
    Json body = quietBody();
    body["rooms"] = Json::parse(R"([{"id": 4, "name": "Lab"}, {"id": 5, "name": "Hall"}])");
    body["courses"] = Json::array({course});
    auto school = School::fromJson(body);
    const auto lab = school->findRoomById(4);
    ASSERT_NE(lab, nullptr);
    ASSERT_EQ(lab->getLectures().size(), 1u);
    EXPECT_EQ(lab->getLectures()[0]->id, 21);
    EXPECT_TRUE(school->findRoomById(5)->getLectures().empty());
    const auto lecture = school->findGroupLectureById(21);
    ASSERT_NE(lecture, nullptr);
    EXPECT_EQ(lecture->roomIDs(), (std::vector<std::string>{"-10", "4", "lab"})) << "the stored ids stay as read";
}

// The session counter follows the ids in use only when the school has sessions: ids that group
// lectures name without sessions behind them leave the stored counter alone.
TEST(SchoolBodyRepairs, TheSessionCounterFollowsIdsOnlyWhenThereAreSessions) {
    Json course = testing::twoGroupCourse();
    course["studentGroups"][0]["groupLectures"][0]["sessionIDs"] = {"70"};
    Json body = quietBody();
    body["nextSessionId"] = 10;
    body["courses"] = Json::array({course});
    EXPECT_EQ(School::fromJson(body)->idGenerator().counter(IdKind::session), 10);

    // The session's own id is 3 and the stored counter is 10, but lecture 21 still names session
    // 70, so the counter moves to 71. Counting only the sessions that exist would leave it at 10.
    body["sessions"] = Json::parse(R"([{"id": 3, "day": -1, "hour": -1, "length": 1, "status": 4,
                                        "lectureID": "22", "type": "SimpleLectureSession"}])");
    EXPECT_EQ(School::fromJson(body)->idGenerator().counter(IdKind::session), 71)
        << "above the largest id a lecture names";
}

TEST(SchoolBodyRepairs, MeetingWithoutSessionGetsOne) {
    // Made before the load, as the line checked at the end is logged while fromJson runs.
    LogCapture log;
    Json body = quietBody();
    body["nextSessionId"] = 40;
    // The meeting names session 99, but the body has no sessions. The new session takes its id
    // from the stored counter, 40, not from the stale text, and the meeting's list is replaced to
    // match.
    body["meetings"] = Json::parse(R"([{"id": 2, "name": "Staff", "sessionIDs": ["99"]}])");
    auto school = School::fromJson(body);
    auto meeting = school->findMeetingById(2);
    ASSERT_NE(meeting, nullptr);
    ASSERT_EQ(meeting->getSessions().size(), 1u);
    auto session = meeting->getSessions()[0];
    EXPECT_NE(std::dynamic_pointer_cast<MeetingSession>(session), nullptr);
    EXPECT_EQ(session->id, 40);
    // The new session is not placed on the timetable: day -1 stands for no day.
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
    // The first writing is the reference, not the body itself, since loading fills in defaults and
    // adds a session for the meeting. Only from then on can the text be expected to stay the same.
    auto first = School::fromJson(body)->toJson();
    auto second = School::fromJson(first)->toJson();
    // Each load stamps its own time, so this key differs between the two writings and has to go
    // before they are compared.
    first.erase("lastModified");
    second.erase("lastModified");
    // Comparing the dumped text covers the order of the keys as well as their values.
    EXPECT_EQ(first.dump(), second.dump());
    EXPECT_EQ(first["name"], "North");
    EXPECT_EQ(first["meetings"].size(), 1u);
}

TEST(SchoolBodyRepairs, TwoLecturesWithIdSevenAndACounterOfFive) {
    Json course = testing::twoGroupCourse();
    // Keeps just the first lecture of each group, so that 7 becomes the highest group lecture id
    // in the school.
    for (auto& group : course["studentGroups"]) group["groupLectures"] = Json::array({group["groupLectures"][0]});
    course["studentGroups"][0]["groupLectures"][0]["id"] = 7;
    course["studentGroups"][1]["groupLectures"][0]["id"] = 7;
    course["courseLectures"][0]["groupLectureIDs"] = {"7", "7"};
    Json body = quietBody();
    body["nextGroupLectureId"] = 5;
    body["courses"] = Json::array({course});
    auto school = School::fromJson(body);
    std::vector<std::int64_t> ids;
    for (const auto& lecture : school->getGroupLectures()) ids.push_back(lecture->id);
    // The second 7 becomes 8, one above the highest id, and not 5 as the stored counter would have
    // it. The next id is then 9.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 8}));
    EXPECT_EQ(school->idGenerator().nextGroupLectureId(), 9);
    EXPECT_EQ(school->findCourseLectureById("5")->groupLectureIDs(), (std::vector<std::string>{"7", "8"}));
}

TEST(SchoolBodyRepairs, SimpleSessionsOfAMultiLectureLoadInTheMultiForm) {
    Json body = testing::multiLectureBody();
    // Session 1 is named by A's multi-lecture; session 3 only names B's multi-lecture as its lecture.
    body["sessions"][0] = Json::parse(
        R"({"id": 1, "day": 2, "hour": 3, "length": 1, "status": 3, "lectureID": "21", "type": "SimpleLectureSession"})");
    body["sessions"][2] = Json::parse(
        R"({"id": 3, "day": 1, "hour": 0, "length": 1, "status": 4, "lectureID": "31", "type": "SimpleLectureSession"})");
    body["courses"][0]["studentGroups"][1]["groupLectures"][0]["sessionIDs"] = {"4"};
    std::vector<std::string> trace;
    // setWriter hands back the writer it replaces, which is kept so that it can be put back after
    // the load.
    auto previous = DeveloperLog::setWriter([&](std::string_view line) { trace.emplace_back(line); });
    auto school = School::fromJson(body);
    // Put back before the first ASSERT: a failing one leaves the test at once, and the writer
    // would go on pointing at the local trace after its end.
    DeveloperLog::setWriter(previous);

    const auto sessions = school->sessions();
    ASSERT_EQ(sessions.size(), 6u);
    // The positions are those of the two sessions stored in the simple form. They are replaced
    // where they stand, so the order of the list is kept, and the checks below show that id, day,
    // hour and status come across.
    for (std::size_t position : {0u, 2u}) {
        EXPECT_NE(std::dynamic_pointer_cast<MultiLectureSession>(sessions[position]), nullptr) << position;
    }
    EXPECT_EQ(sessions[0]->id, 1);
    EXPECT_EQ(sessions[0]->getDay(), 2);
    EXPECT_EQ(sessions[0]->getHour(), 3);
    EXPECT_EQ(sessions[0]->status, SessionStatus::locked);
    EXPECT_EQ(sessions[2]->id, 3);
    EXPECT_EQ(sessions[0]->getLecture(), school->findGroupLectureById("21"));
    EXPECT_NE(
        std::find(trace.begin(), trace.end(), "  Repaired 2 sessions: SimpleLectureSession -> MultiLectureSession"),
        trace.end());
}

TEST(SchoolBodyRepairs, BranchesAreRelinkedToTheirCourseSubLectures) {
    Json body = testing::multiLectureBody();
    // A reference into body, so the changes below are in place when the fixture reads it.
    auto& branches = body["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"];
    branches[0]["courseSubLectureID"] = "66";  // a stale id: matched by name
    branches[1]["courseSubLectureID"] = nullptr;
    branches[1]["name"] = "Klingon";  // neither id nor name matches
    LogCapture log;
    testing::MultiLectureSchool fixture(body);
    auto english = fixture.branch(11, 0);
    EXPECT_EQ(english->getCourseSubLecture(), fixture.languages->subLectures()[0]);
    // The match by name also puts the id right: the stale 66 becomes 6, so the next load can match
    // by id.
    EXPECT_EQ(english->courseSubLectureID, "6");
    EXPECT_TRUE(
        log.contains("WARNING: GroupSubLecture \"English\" matched by name (ID mismatch) - "
                     "courseSubLectureID: 66, CourseSubLecture ID: 6"));
    EXPECT_EQ(fixture.branch(11, 1)->getCourseSubLecture(), nullptr);
    EXPECT_TRUE(log.containsSubstring("GroupSubLecture \"Klingon\" (courseSubLectureID: null) could not be matched"));
    // A branch without a match is written with a null and keeps its place in the list; it is
    // neither dropped nor given an invented id.
    EXPECT_TRUE(
        fixture.school
            ->toJson()["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"][1]["courseSubLectureID"]
            .is_null());
}

// Simple and multi lectures, branch teachers and rooms, meetings, a relation and a
// diversification group in one school.
Json fullBody() {
    Json body = testing::multiLectureBody();
    body["name"] = "North";
    body["professors"][0]["lectureIDs"] = {"22", "51"};
    body["professors"][1]["lectureIDs"] = {"23"};
    auto& branchesA = body["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"];
    branchesA[0]["professorIDs"] = {"1"};
    branchesA[0]["roomIDs"] = {"2"};
    branchesA[1]["professorIDs"] = {"2"};
    // The branch itself takes the any-room placeholder, while the session's mapping below gives it
    // room 3. Both have to survive the round trip side by side.
    branchesA[1]["roomIDs"] = {"-10"};
    // The mappings are keyed by branch id. Rooms are stored as a list for each branch, a teacher
    // as a single text, so the two shapes have to be kept apart.
    body["sessions"][0]["subLectureRoomMappings"] = Json::parse(R"({"22": ["2"], "23": ["3"]})");
    body["sessions"][0]["subLectureProfessorMappings"] = Json::parse(R"({"22": "1", "23": "2"})");
    body["sessions"][0]["roomPriorities"] = Json::parse(R"({"23": 1})");
    // Group 15 is fed by group 14 of the same course, and lecture 9 refers to topic 1, which is
    // listed at the end. The ids have to agree with each other, or the load could repair them and
    // no longer test a plain round trip.
    body["courses"].push_back(Json::parse(R"({
        "id": 2, "name": "Second year",
        "courseLectures": [
            {"id": 8, "name": "Maths", "sessionsPerWeek": 1, "groupLectureIDs": ["51"]},
            {"id": 9, "name": "Music", "diverRole": "main", "diverTopicId": 1, "groupLectureIDs": ["61"]}],
        "studentGroups": [
            {"id": 14, "name": "D", "groupLectures": [
                {"id": 51, "name": "Maths", "courseLectureID": "8", "sessionIDs": ["7"], "professorIDs": ["1"],
                 "roomIDs": ["1"]}]},
            {"id": 15, "name": "D-Music", "kind": "diversification", "feederGroupIds": [14], "groupLectures": [
                {"id": 61, "name": "Music", "courseLectureID": "9", "sessionIDs": ["8"]}]}],
        "diversificationTopics": [{"id": 1, "name": "Arts"}]})"));
    // Status 0 reads as fixed, which needs a place, so this session has a day and an hour. The
    // next one has neither and uses another status.
    body["sessions"].push_back(Json::parse(
        R"({"id": 7, "day": 0, "hour": 1, "length": 1, "status": 0, "lectureID": "51", "type": "SimpleLectureSession"})"));
    body["sessions"].push_back(Json::parse(
        R"({"id": 8, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "61", "type": "SimpleLectureSession"})"));
    // No sessionIDs are given, so the first load makes a session for this meeting.
    body["meetings"] =
        Json::parse(R"([{"id": 2, "name": "Staff", "duration": 45, "professorIDs": ["1", "2"], "roomIDs": ["3"]}])");
    // The relation joins lectures of two different courses: 51 from the second and 21 from the
    // first.
    body["lectureRelations"] =
        Json::parse(R"([{"relationType": "NeverSameDay", "lecture1ID": "51", "lecture2ID": "21"}])");
    return body;
}

TEST(SchoolBody, AWholeSchoolWrittenReadAndWrittenAgainIsTheSame) {
    auto school = School::fromJson(fullBody());
    auto english = std::dynamic_pointer_cast<GroupMultiLecture>(school->findGroupLectureById("21"))->subLectures()[0];
    ASSERT_EQ(english->subProfessorIDs(), std::vector<std::string>{"1"});
    EXPECT_EQ(english->getRoom(), school->findRoomById(2));

    auto first = school->toJson();
    // The second load starts from the written text, where the meeting already has its session, so
    // no other one is made and the two texts can agree.
    auto second = School::fromJson(first)->toJson();
    first.erase("lastModified");
    second.erase("lastModified");
    // Written with an indent, so a difference shows up on its own line in the failure message.
    EXPECT_EQ(first.dump(2), second.dump(2));
    EXPECT_EQ(first["courses"].size(), 2u);
    EXPECT_EQ(first["courses"][0]["courseLectures"][0]["type"], "multi");
    EXPECT_EQ(first["courses"][0]["studentGroups"][0]["groupLectures"][0]["subLectures"][0]["professorIDs"],
              Json::array({"1"}));
    EXPECT_EQ(first["meetings"][0]["sessionIDs"], Json::array({"50"}));  // made on the first load
    EXPECT_EQ(first["lectureRelations"].size(), 1u);
    EXPECT_EQ(first["sessions"][0]["subLectureRoomMappings"], Json::parse(R"({"22": ["2"], "23": ["3"]})"));
}

}  // namespace
}  // namespace morvalen
