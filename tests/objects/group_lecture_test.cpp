/*
 * Tests a group lecture on its own and inside a loaded course tree. A group lecture stores ids as
 * text and resolves them through its student group, that group's course and the school, so much of
 * what is checked here is the answer given when a link in this chain is missing. Other tests cover
 * the limits and types the reader enforces, the order in which names, colours and rooms are
 * inherited, and the state that must change together when teachers, sessions or the lecture's
 * optional switch change.
 */
#include "objects/group_lecture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_tree_fixture.h"
#include "objects/group_simple_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// The session is registered with the school but belongs to no lecture yet; a test that needs that
// adds it itself.
std::shared_ptr<Session> placedSession(School& school, std::int64_t day, std::int64_t hour) {
    auto session = std::make_shared<StandBySession>();
    session->setLocation(day, hour);
    session->setStatus(SessionStatus::fixed);
    school.addSession(session);
    return session;
}

// Keeps the order of the proposals, which the tests compare. Each assignment must resolve to a
// room, since the pointer is used without a check.
std::vector<std::int64_t> roomIdsOf(const std::vector<RoomAssignment>& assignments) {
    std::vector<std::int64_t> ids;
    for (const auto& assignment : assignments) ids.push_back(assignment.room()->id);
    return ids;
}

// A lecture outside a group cannot reach course, school or course lecture. The getters must then
// return null or a default instead of failing, and the lecture's own time collection still counts.
TEST(GroupLecture, WithoutAStudentGroupEveryLinkFallsBack) {
    GroupSimpleLecture lecture("Maths");
    lecture.id = 21;
    lecture.setCourseLectureID("5");
    auto own = std::make_shared<TimeCollection>("Own");
    lecture.setTimeCollection(own);
    LogCapture log;

    EXPECT_EQ(lecture.courseLecture(), nullptr);
    EXPECT_TRUE(
        log.contains("WARNING: GroupLecture 21: Cannot access course lecture - student group reference is null"));
    EXPECT_EQ(lecture.getSchool(), nullptr);
    EXPECT_EQ(lecture.getTimeCollection(), own);
    auto first = lecture.getWisher();
    // Without a group, a new wisher is made on each call. The first one is held in a variable, so
    // the second cannot reuse its address and the comparison is meaningful.
    EXPECT_NE(first, lecture.getWisher());
    EXPECT_EQ(first->getTimeCollection(), own);
    EXPECT_EQ(lecture.getColor(), "#FF0000");
    EXPECT_EQ(lecture.getSessionsPerWeek(), 1);

    // The log is cleared so that the warning found next can come from nothing but the call to
    // color().
    log.clear();
    // The two colour getters have different fallbacks: the text getter gave red above, while this
    // one gives grey and logs a warning.
    EXPECT_EQ(lecture.color().hex(), "#9E9E9E");
    EXPECT_TRUE(log.contains("WARNING: GroupLecture 21 has no parent CourseLecture - using grey fallback color"));

    lecture.setColorOverride("#00FF00");
    EXPECT_EQ(lecture.getColor(), "#00FF00");
}

TEST(GroupLecture, ColourOverrideReplacesOnlyTheTextColour) {
    auto school = School::create();
    auto course = loadCourse(*school, twoGroupCourse());
    auto maths = course->getLecture(5);
    maths->setColor(MVColor::fromHex("#112233"));
    auto lecture = course->studentGroups().front()->getLecture(21);
    EXPECT_EQ(lecture->getColor(), "#112233");
    lecture->setColorOverride("#00FF00");
    EXPECT_EQ(lecture->getColor(), "#00FF00");
    // The override is seen by getColor() alone; color() still returns the course lecture's colour.
    EXPECT_EQ(lecture->color().hex(), "#112233");
}

TEST(GroupLecture, NumStudentsIsClamped) {
    GroupSimpleLecture lecture;
    // The range is 0 to 1000 with both ends allowed: -5 is raised to 0, 1000 stays and 5000 is
    // lowered to 1000.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{-5, 0}, {0, 0}, {30, 30}, {1000, 1000}, {5000, 1000}};
    for (const auto& [given, stored] : cases) {
        lecture.setNumStudents(given);
        EXPECT_EQ(lecture.numStudents(), stored) << given;
    }
    // The reader applies the same limit, so 1200 in a file becomes 1000 instead of causing an
    // error.
    EXPECT_EQ(GroupSimpleLecture::fromJson(Json::parse(R"({"numStudents": 1200})"))->numStudents(), 1000);
}

TEST(GroupLecture, IsLectiveFollowsTheCourseLectureId) {
    GroupSimpleLecture lecture;
    // A lecture is non-lective just when its course lecture id reads as a number below zero. "-0"
    // is zero, "-" and "abc" are no numbers, and a missing id counts as lective, so a leading
    // minus alone decides nothing.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true}, {"5", true}, {"-10", false}, {"-11", false}, {"abc", true}, {"-0", true}, {"-", true}};
    for (const auto& [courseLectureId, lective] : cases) {
        lecture.setCourseLectureID(courseLectureId);
        EXPECT_EQ(lecture.isLective(), lective) << courseLectureId.value_or("none");
    }
}

TEST(GroupLecture, WriterKeysAndRoundTrip) {
    GroupSimpleLecture lecture("Maths");
    lecture.id = 21;
    lecture.setAlias("Ma");
    // The comparison covers the order of the keys as well as their names. An alias is set above,
    // yet no key for it is written.
    EXPECT_EQ(keysOf(lecture.toJson()),
              (std::vector<std::string>{"id", "name", "courseLectureID", "lectureProfileID", "numStudents",
                                        "doOptional", "sessionIDs", "professorIDs", "roomIDs", "checking",
                                        "numSynchronisations", "colorOverride", "active", "notes", "imported",
                                        "additional", "importParameters", "type"}));

    // Besides the keys the writer produces, the input holds a repeated session id and the keys
    // "studentGroupID" and "alias", which the writer does not write.
    const Json map = Json::parse(R"({"id": 21, "name": "Maths", "courseLectureID": "5", "lectureProfileID": "9",
        "numStudents": 25, "doOptional": true, "sessionIDs": ["1", "2", "1"], "professorIDs": ["3"],
        "roomIDs": ["4"], "checking": true, "numSynchronisations": 1, "colorOverride": "#00FF00",
        "active": false, "notes": "n", "imported": true, "additional": "x", "importParameters": {"k": 2},
        "type": "simple", "studentGroupID": "11", "alias": "ignored"})");
    auto read = GroupSimpleLecture::fromJson(map);
    // A repeated session id is dropped and the first place kept: 1, 2, 1 becomes 1, 2.
    EXPECT_EQ(read->sessionIDs(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(read->getAlias(), std::nullopt);
    // Import parameters are held as text, so the number 2 is read as "2".
    EXPECT_EQ(read->getImportParameters(), (ImportParameters{{"k", "2"}}));
    const Json out = read->toJson();
    // The second output is compared with the first and not with the input, because reading already
    // drops the repeated id and the alias.
    EXPECT_EQ(GroupSimpleLecture::fromJson(out)->toJson(), out);
    EXPECT_EQ(out["lectureProfileID"], "9");
    EXPECT_EQ(out["numSynchronisations"], 1);
    EXPECT_EQ(out["active"], false);
}

TEST(GroupLecture, SimpleReaderWantsTextsAndBooleans) {
    // Each text has one value of the wrong type. Nothing is converted: a number in an id list is
    // not turned into text, and 1 is not taken for true.
    for (const char* json : {R"({"sessionIDs": [1]})", R"({"professorIDs": [3]})", R"({"roomIDs": [4]})",
                             R"({"doOptional": "no"})", R"({"checking": 1})", R"({"courseLectureID": 5})"}) {
        EXPECT_THROW(GroupSimpleLecture::fromJson(Json::parse(json)), TypeError) << json;
    }
}

TEST(GroupLecture, ReadingDoOptionalFalseStoresTheFlagWithoutCleaningUp) {
    LogCapture log;
    auto lecture = GroupSimpleLecture::fromJson(
        Json::parse(R"({"id": 21, "doOptional": false, "professorIDs": ["3"], "sessionIDs": ["1"]})"));
    EXPECT_FALSE(lecture->isDoOptional());
    // Calling setDoOptional(false) on a lecture clears its sessions, teachers and rooms. The
    // reader must store the flag without that, as the absent cleanup message shows.
    EXPECT_FALSE(log.contains("Cannot cleanup resources"));
    // The id lists come after the switch, so they are read in full.
    EXPECT_EQ(lecture->professorIDs(), std::vector<std::string>{"3"});
    EXPECT_EQ(lecture->sessionIDs(), std::vector<std::string>{"1"});
}

TEST(GroupLecture, CourseLectureResolvesThroughTheSchoolWhenTheOwnCourseLacksIt) {
    auto school = School::create();
    auto first = loadCourse(*school, twoGroupCourse());
    auto second = loadCourse(*school, Json::parse(R"({"id": 2, "name": "Second year",
        "courseLectures": [{"id": 7, "name": "Latin"}],
        "studentGroups": [{"id": 14, "name": "C", "groupLectures": [{"id": 30, "courseLectureID": "5"}]}]})"));
    // Lecture 30 sits in the second course but names course lecture 5, which just the first course
    // has, so the search has to go on from the own course to the school.
    auto stray = second->studentGroups().front()->getLecture(30);
    EXPECT_EQ(stray->courseLecture(), first->getLecture(5));

    auto missing = std::make_shared<GroupSimpleLecture>();
    missing->setCourseLectureID("99");
    second->studentGroups().front()->addLecture(missing);
    LogCapture log;
    // An id found nowhere gives null without a log line. This differs from a missing student
    // group, which is logged as a warning.
    EXPECT_EQ(missing->courseLecture(), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST(GroupLecture, DisplayTexts) {
    auto school = School::create();
    Json map = twoGroupCourse();
    // The class name used as a name is treated like an empty one: the description then shows
    // course and group alone.
    map["studentGroups"][0]["groupLectures"][0]["name"] = "GroupSimpleLecture";
    map["studentGroups"][0]["groupLectures"][1]["name"] = "";
    map["studentGroups"].push_back(Json::parse(R"({"id": 13, "name": "Opt", "kind": "diversification",
        "groupLectures": [{"id": 25, "name": "", "courseLectureID": "5"}]})"));
    auto course = loadCourse(*school, map);
    auto groupA = course->studentGroups()[0];
    EXPECT_EQ(groupA->getLecture(21)->getDescription(), "First year-A");
    EXPECT_EQ(groupA->getLecture(22)->getDescription(), "First year-A");
    EXPECT_EQ(groupA->getLecture(22)->getName(), "First year-A");
    // The lecture's own name is empty, so the title takes "Art" from the course lecture.
    EXPECT_EQ(groupA->getLecture(22)->getFormattedTitle(), "First year-A: Art");
    EXPECT_EQ(course->studentGroups()[1]->getLecture(23)->getDescription(), "First year-B: Maths");
    // In a diversification group an empty name is built from the group and the course lecture,
    // without the course's name.
    EXPECT_EQ(course->studentGroups()[2]->getLecture(25)->getName(), "Opt-Maths");

    GroupSimpleLecture loose;
    EXPECT_EQ(loose.getDescription(), "Unnamed Lecture");
    EXPECT_EQ(loose.getFormattedTitle(), "Unknown Course-Unknown Group: Unnamed Lecture");
}

// The three levels replace one another and are never merged: the first level that has rooms
// supplies the whole list. Each proposal records its level, and those not from the lecture itself
// are marked as inherited.
TEST(GroupLecture, RoomProposalsComeFromTheLectureThenTheCourseLectureThenTheGroup) {
    auto school = School::create();
    auto lab = addRoom(*school, "Lab");
    auto hall = addRoom(*school, "Hall");
    auto gym = addRoom(*school, "Gym");
    auto course = loadCourse(*school, twoGroupCourse());
    auto group = course->studentGroups().front();
    // The group's room is set first and stays set throughout, so each later step shows a higher
    // level hiding it.
    ASSERT_TRUE(group->setRoom(gym));
    auto maths = course->getLecture(5);
    auto lecture = group->getLecture(21);

    // Nothing of its own, nothing on the course lecture: the group's room.
    auto proposals = lecture->getEnhancedRoomAssignments();
    EXPECT_EQ(roomIdsOf(proposals), std::vector<std::int64_t>{gym->id});
    EXPECT_EQ(proposals[0].source(), RoomAssignmentSource::studentGroup);
    EXPECT_TRUE(proposals[0].inherited());

    // The course lecture's rooms, in its order, replace the group's.
    maths->addRoomID(std::to_string(lab->id));
    maths->addRoomID(std::to_string(hall->id));
    proposals = lecture->getEnhancedRoomAssignments();
    EXPECT_EQ(roomIdsOf(proposals), (std::vector<std::int64_t>{lab->id, hall->id}));
    EXPECT_EQ(proposals[1].source(), RoomAssignmentSource::courseLecture);
    EXPECT_TRUE(proposals[1].inherited());

    // Its own room wins alone.
    EXPECT_TRUE(lecture->addRoomID(std::to_string(hall->id)));
    // A second add of the same id returns false and leaves the list as it was, which the single
    // proposal below confirms.
    EXPECT_FALSE(lecture->addRoomID(std::to_string(hall->id)));
    proposals = lecture->getEnhancedRoomAssignments();
    EXPECT_EQ(roomIdsOf(proposals), std::vector<std::int64_t>{hall->id});
    EXPECT_EQ(proposals[0].source(), RoomAssignmentSource::groupLecture);
    EXPECT_FALSE(proposals[0].inherited());
    EXPECT_EQ(lecture->getAssignedRooms(), std::vector<std::shared_ptr<RoomInstance>>{hall});

    // Lunch takes no group rooms.
    std::shared_ptr<GroupLecture> lunch;
    // The fixture's JSON lists no lunch lecture, but the group has one once the course is loaded.
    // It is recognised by the course lecture id "-10".
    for (const auto& candidate : group->getLectures()) {
        if (candidate->courseLectureID() == "-10") lunch = candidate;
    }
    ASSERT_NE(lunch, nullptr);
    EXPECT_TRUE(lunch->getEnhancedRoomAssignments().empty());
}

TEST(GroupLecture, AssignRoomOnlyOnALectureWithoutRooms) {
    auto lab = std::make_shared<RoomInstance>("Lab");
    // No school is involved to give out ids, so they are set by hand; the lecture stores them as
    // the texts "3" and "4".
    lab->id = 3;
    auto hall = std::make_shared<RoomInstance>("Hall");
    hall->id = 4;
    GroupSimpleLecture lecture;
    lecture.assignRoom(lab);
    // The second assignment is ignored without an error. To change the room, the old one has to be
    // removed first.
    lecture.assignRoom(hall);
    EXPECT_EQ(lecture.roomIDs(), std::vector<std::string>{"3"});
    EXPECT_TRUE(lecture.hasRoom(lab));
    lecture.removeRoom(lab);
    EXPECT_TRUE(lecture.roomIDs().empty());
}

TEST(GroupLecture, MissingLinksGiveEmptyRoomsAndTeachersWithWarnings) {
    auto group = std::make_shared<StudentGroup>("A");
    auto lecture = std::make_shared<GroupSimpleLecture>();
    lecture->id = 21;
    // Both id lists are filled, so the empty results below come from the missing links and not
    // from empty lists.
    lecture->addRoomID("3");
    lecture->addProfessorID("7");
    LogCapture log;
    EXPECT_TRUE(lecture->rooms().empty());
    EXPECT_TRUE(log.contains("WARNING: GroupLecture 21: Cannot access rooms - student group reference is null"));
    // The group exists now but has no course, so the lookup fails one link later and the warning
    // names that link.
    group->addLecture(lecture);
    EXPECT_TRUE(lecture->rooms().empty());
    EXPECT_TRUE(log.contains("WARNING: GroupLecture 21: Cannot access rooms - student group.course reference is null"));
    EXPECT_TRUE(lecture->professors().empty());
    EXPECT_TRUE(
        log.contains("WARNING: GroupLecture 21: Cannot access professors - student group.course reference is null"));
}

TEST(GroupLecture, HasProfessorAnswersAlikeForIdTextAndTeacher) {
    GroupSimpleLecture lecture;
    lecture.addProfessorID("7");
    auto seven = std::make_shared<Professor>("Ada");
    seven->id = 7;
    auto eight = std::make_shared<Professor>("Ben");
    eight->id = 8;
    // The three overloads must agree: number, text and teacher object all lead to the same stored
    // text "7". A null teacher gives false.
    EXPECT_TRUE(lecture.hasProfessor(7));
    EXPECT_TRUE(lecture.hasProfessor("7"));
    EXPECT_TRUE(lecture.hasProfessor(seven));
    EXPECT_FALSE(lecture.hasProfessor(8));
    EXPECT_FALSE(lecture.hasProfessor("8"));
    EXPECT_FALSE(lecture.hasProfessor(eight));
    EXPECT_FALSE(lecture.hasProfessor(std::shared_ptr<Professor>()));
}

TEST(GroupLecture, TeachersFollowTheirLectures) {
    auto school = School::create();
    auto ada = addTeacher(*school, "Ada");
    auto course = loadCourse(*school, twoGroupCourse());
    auto lecture = course->studentGroups().front()->getLecture(21);
    const std::string adaId = std::to_string(ada->id);

    EXPECT_TRUE(lecture->addProfessorID(adaId));
    EXPECT_FALSE(lecture->addProfessorID(adaId));
    // Adding the id to the lecture also enters the lecture with the teacher, once even after the
    // repeated add. Removing it below takes that entry away again, so both sides stay in step.
    EXPECT_EQ(ada->lectureIDs(), std::vector<std::string>{"21"});
    EXPECT_EQ(lecture->professors(), std::vector<std::shared_ptr<Professor>>{ada});
    // An id the school does not know stays listed but resolves to nothing.
    EXPECT_TRUE(lecture->addProfessorID("x"));
    EXPECT_EQ(lecture->professors().size(), 1u);

    EXPECT_FALSE(lecture->removeProfessorID("99"));
    EXPECT_TRUE(lecture->removeProfessorID(adaId));
    EXPECT_TRUE(ada->lectureIDs().empty());
    EXPECT_EQ(lecture->professorIDs(), std::vector<std::string>{"x"});
}

TEST(GroupLecture, FreeingSessionsUnplacesThemAndKeepsTheirRooms) {
    auto school = School::create();
    auto lab = addRoom(*school, "Lab");
    auto course = loadCourse(*school, twoGroupCourse());
    auto lecture = course->studentGroups().front()->getLecture(21);
    auto first = placedSession(*school, 1, 2);
    auto second = placedSession(*school, 3, 4);
    first->setAssignedRoom(lab);
    lecture->addSession(first);
    lecture->addSession(second);

    // Freeing takes away day, hour and the fixed status, with -1 standing for no place. The room
    // survives, because giving up rooms is a separate call.
    lecture->freeAllSessions();
    for (const auto& session : {first, second}) {
        EXPECT_EQ(session->day, -1);
        EXPECT_EQ(session->hour, -1);
        EXPECT_EQ(session->status, SessionStatus::free);
    }
    EXPECT_EQ(first->roomID, std::to_string(lab->id));

    lecture->freeAllRoomAssignments();
    // The stored id and the resolved room must both be gone, otherwise the session would still
    // claim the lab.
    EXPECT_EQ(first->roomID, std::nullopt);
    EXPECT_EQ(first->getAssignedRoom(), nullptr);
}

TEST(GroupLecture, SwitchingOffRemovesSessionsTeachersAndRooms) {
    auto school = School::create();
    auto course = loadCourse(*school, twoGroupCourse());
    auto lecture = course->studentGroups().front()->getLecture(21);
    auto session = placedSession(*school, 1, 2);
    // One of each kind is attached, which gives the three counts of 1 in the log message. The
    // teacher and the room are plain ids with no object made for them here.
    lecture->addSession(session);
    lecture->addProfessorID("3");
    lecture->addRoomID("4");

    LogCapture log;
    lecture->setDoOptional(false);
    EXPECT_FALSE(lecture->isDoOptional());
    // The session is removed from the school itself and not just from the lecture's list.
    EXPECT_TRUE(school->sessions().empty());
    EXPECT_TRUE(lecture->sessionIDs().empty());
    EXPECT_TRUE(lecture->professorIDs().empty());
    EXPECT_TRUE(lecture->roomIDs().empty());
    EXPECT_TRUE(log.contains("INFO: GroupLecture 21: Cleaning up resources (1 sessions, 1 professors, 1 rooms)"));
    EXPECT_TRUE(log.contains("INFO: GroupLecture 21: Resource cleanup complete"));

    log.clear();
    // Setting the value it already has does nothing, so the cleanup does not run twice and nothing
    // is logged.
    lecture->setDoOptional(false);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace morvalen
