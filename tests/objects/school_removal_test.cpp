/*
 * Checks that taking something out of a school also clears what referred to it. The tests start
 * from makeSessionSchool, add what they need, remove through the school and then look at both
 * sides: the school's lists and look-ups, and the objects that held the id. Removed objects are
 * still held by the test, so their id and deleted flag can be read afterwards. Where notices are
 * counted, the listener is attached before the removal and the count covers whatever follows it.
 */
#include "objects/school.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/sessions/meeting_session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "sessions/session_fixture.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using sessions_testing::idsOf;
using sessions_testing::Json;
using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;
using Ids = std::vector<std::string>;

// Holders keep session ids as text, so the number is converted and must equal a whole entry: 7 is
// not found in "70".
bool listsSession(const std::vector<std::string>& ids, std::int64_t sessionId) {
    return std::find(ids.begin(), ids.end(), std::to_string(sessionId)) != ids.end();
}

// Whether any holder of session ids still names the session.
bool anyHolderLists(const SessionSchool& s, std::int64_t sessionId) {
    // Lectures, rooms, professors and meetings each keep a list of their own, so one that a
    // removal forgot shows up even when the school no longer has the session.
    for (const auto& lecture : s.school->getGroupLectures()) {
        if (listsSession(lecture->sessionIDs(), sessionId)) return true;
    }
    for (const auto& room : s.school->rooms()) {
        if (listsSession(room->sessionIDs(), sessionId)) return true;
    }
    for (const auto& professor : s.school->professors()) {
        if (listsSession(professor->sessionIDs(), sessionId)) return true;
    }
    for (const auto& meeting : s.school->meetings()) {
        if (listsSession(meeting->sessionIDs(), sessionId)) return true;
    }
    return false;
}

TEST(SchoolRemoval, RefusedRemovalsAnswerFalseAndNotifyNobody) {
    auto s = makeSessionSchool();
    int notified = 0;
    auto connection = s.school->addListener([&] { ++notified; });
    EXPECT_FALSE(s.school->removeRoom(Room::anyId));
    EXPECT_FALSE(s.school->removeProfessor(99));
    EXPECT_FALSE(s.school->removeMeeting(99));
    EXPECT_FALSE(s.school->removeStandBy(99));
    EXPECT_FALSE(s.school->removeProfessorProfile(99));
    EXPECT_FALSE(s.school->removeLectureProfile(99));
    EXPECT_FALSE(s.school->removeSession("99"));
    // Refused for another reason than the unknown ids above: the school has this collection, but
    // it is the main one.
    EXPECT_FALSE(s.school->removeTimeCollection(s.school->getTimeCollection()->id));
    EXPECT_EQ(notified, 0);
}

TEST(SchoolRemoval, SessionIsMatchedByExactTextAndLeavesEveryHolder) {
    auto s = makeSessionSchool();
    // Sessions are added until one gets id 7, the id that the room's JSON below names; the
    // assertion stops the test should the numbering skip it.
    std::shared_ptr<SimpleLectureSession> seventh;
    while (!seventh || seventh->id < 7) seventh = s.addSession(s.mathsA);
    ASSERT_EQ(seventh->id, 7);
    // Each holder comes by the id in its own way: the lecture when the session was added, the
    // professor by refreshing after taking the lecture, the meeting by addSession and the room
    // from its JSON.
    s.ada->addLecture(s.mathsA);
    s.ada->refreshSessions();
    auto staff = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    staff->addSession(seventh);
    auto stored = Room::fromJson(Json::parse(R"({"name": "Annex", "sessionIDs": ["7"]})"));
    s.school->addRoom(stored);
    ASSERT_TRUE(anyHolderLists(s, 7));

    // Read as a number this would be 7, so the refusal shows that the text itself is compared.
    EXPECT_FALSE(s.school->removeSession("007"));
    EXPECT_NE(s.school->findSessionById("7"), nullptr);
    EXPECT_TRUE(s.school->removeSession("7"));
    EXPECT_EQ(s.school->findSessionById("7"), nullptr);
    EXPECT_FALSE(anyHolderLists(s, 7));
}

// Removals from the front, the middle and the end, between look-ups: every session left is still
// found by its id and the removed ones are not, however much of the id index a look-up had built.
TEST(SchoolRemoval, LookUpsBetweenRemovalsFindExactlyTheSessionsLeft) {
    auto s = makeSessionSchool();
    std::vector<std::int64_t> ids;
    for (int count = 0; count < 8; ++count) ids.push_back(s.addSession(s.mathsA)->id);
    ASSERT_NE(s.school->findSessionById(std::to_string(ids[3])), nullptr);
    std::vector<std::int64_t> left = ids;
    // Positions refer to the list as it has become. Numbering the sessions 0 to 7, this removes 3,
    // then 0, then 7 as the last of six, then 4, leaving 1, 2, 5 and 6.
    for (const auto position : {3, 0, 5, 2}) {
        const auto removed = left[static_cast<std::size_t>(position)];
        ASSERT_TRUE(s.school->removeSession(std::to_string(removed)));
        left.erase(left.begin() + position);
        EXPECT_EQ(s.school->findSessionById(std::to_string(removed)), nullptr);
        for (const auto id : left) {
            const auto found = s.school->findSessionById(std::to_string(id));
            ASSERT_NE(found, nullptr) << id;
            // An index left behind by a removal could return a neighbour that moved up, which a
            // null check alone would not notice.
            EXPECT_EQ(found->id, id);
        }
        EXPECT_FALSE(anyHolderLists(s, removed));
    }
    // A session added after the removals is found too.
    const auto added = s.addSession(s.mathsA);
    EXPECT_EQ(s.school->findSessionById(std::to_string(added->id)), added);
}

TEST(SchoolRemoval, ReconcilingDropsOnlyStaleIds) {
    auto s = makeSessionSchool();
    const auto live = s.addSession(s.mathsA);
    // No session has this id, so it is the one entry to drop. The call returns how many it
    // dropped, and a repeat finds nothing more.
    s.mathsA->addSessionID("999");
    EXPECT_EQ(s.school->reconcileSessionReferences(), 1);
    EXPECT_EQ(s.mathsA->sessionIDs(), Ids{std::to_string(live->id)});
    EXPECT_EQ(s.school->reconcileSessionReferences(), 0);
}

TEST(SchoolRemoval, RoomLeavesItsListSessionsAndLectures) {
    auto s = makeSessionSchool();
    const auto session = s.addSession(s.mathsA);
    session->roomID = std::to_string(s.lab->id);
    int notified = 0;
    auto connection = s.school->addListener([&] { ++notified; });
    s.lab->use(*s.mathsA);

    EXPECT_TRUE(s.school->removeRoom(s.lab->id));
    EXPECT_TRUE(s.lab->deleted());
    EXPECT_EQ(s.school->findRoomById(s.lab->id), nullptr);
    EXPECT_EQ(session->roomID, std::nullopt);
    // The hall, which the lecture also lists, stays. The school's listeners hear of it once,
    // though a session and a lecture change along with the room.
    EXPECT_EQ(s.mathsA->roomIDs(), Ids{std::to_string(s.hall->id)});
    EXPECT_EQ(notified, 1);
}

TEST(SchoolRemoval, TeacherAndStandByAndMeeting) {
    auto s = makeSessionSchool();
    auto yard = s.school->addStandBy(std::make_shared<StandBy>("Yard"));
    // The JSON refers to stand-by "1", so Yard has to be in the school first and have that id; the
    // assertion below confirms that it was found.
    auto eve = Professor::fromJson(Json::parse(R"({"name": "Eve", "standByIDs": ["1"]})"));
    s.school->addProfessor(eve);
    ASSERT_EQ(eve->getStandBys().size(), 1u);
    EXPECT_TRUE(s.school->removeStandBy(yard->id));
    EXPECT_TRUE(yard->deleted());
    EXPECT_TRUE(eve->standByIDs().empty());
    EXPECT_TRUE(s.school->standBys().empty());

    EXPECT_TRUE(s.school->removeProfessor(eve->id));
    EXPECT_TRUE(eve->deleted());
    EXPECT_EQ(s.school->findProfessorById(eve->id), nullptr);

    auto staff = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    std::vector<std::int64_t> sessionIds;
    for (int i = 0; i < 2; ++i) {
        auto session = std::make_shared<MeetingSession>();
        // The school takes the session before the meeting does, as the meeting lists it by id and
        // the test notes that id afterwards.
        s.school->addSession(session);
        session->setParentLecture(staff);
        staff->addSession(session);
        sessionIds.push_back(session->id);
    }
    staff->addProfessor(s.ada);
    ASSERT_TRUE(anyHolderLists(s, sessionIds[0]));
    EXPECT_TRUE(s.school->removeMeeting(staff->id));
    EXPECT_TRUE(staff->deleted());
    EXPECT_TRUE(s.school->meetings().empty());
    for (const auto sessionId : sessionIds) {
        EXPECT_EQ(s.school->findSessionById(std::to_string(sessionId)), nullptr);
        EXPECT_FALSE(anyHolderLists(s, sessionId));
    }
}

TEST(SchoolRemoval, ProfilesAreUnlinkedFromWhoUsedThem) {
    auto s = makeSessionSchool();
    auto working = s.school->addProfessorProfile(std::make_shared<ProfessorProfile>("Working"));
    s.ada->setProfile(working);
    int adaNotified = 0, benNotified = 0;
    // Attached after setProfile, so Ada's single notice comes from the removal, while Ben, who was
    // not given this profile, hears nothing.
    auto adaConnection = s.ada->addListener([&] { ++adaNotified; });
    auto benConnection = s.ben->addListener([&] { ++benNotified; });
    EXPECT_TRUE(s.school->removeProfessorProfile(working->id));
    EXPECT_EQ(s.ada->profileID(), std::nullopt);
    EXPECT_EQ(adaNotified, 1);
    EXPECT_EQ(benNotified, 0);
    EXPECT_TRUE(s.school->professorProfiles().empty());

    auto spread = std::make_shared<LectureProfile>("Spread");
    s.school->addLectureProfile(spread);
    s.mathsA->setLectureProfile(spread);
    EXPECT_TRUE(s.school->removeLectureProfile(spread->id));
    EXPECT_EQ(s.mathsA->lectureProfileID(), std::nullopt);
    EXPECT_TRUE(s.school->lectureProfiles().empty());
}

TEST(SchoolRemoval, RelationIsFoundByIdOrItselfNotByAnotherUnsavedOne) {
    auto s = makeSessionSchool();
    // Relations made here share one type and have id 0 until the test sets another, so neither
    // tells them apart.
    const auto make = [](const std::string& first, const std::string& second) {
        auto relation = LectureRelation::createOfType("AlwaysBefore");
        relation->lecture1ID = first;
        relation->lecture2ID = second;
        return relation;
    };
    auto mathsFirst = make("21", "22");
    auto artFirst = make("22", "21");
    s.school->addLectureRelation(mathsFirst);
    s.school->addLectureRelation(artFirst);

    // Both carry id 0: the second one goes, not the first of its kind.
    EXPECT_TRUE(s.school->removeLectureRelation(artFirst));
    EXPECT_EQ(s.school->lectureRelations(), std::vector<std::shared_ptr<LectureRelation>>{mathsFirst});
    // mathsFirst is still there with the same id 0 and type, so false means that an id of 0 is not
    // enough to match.
    EXPECT_FALSE(s.school->removeLectureRelation(artFirst));

    // A stored relation with an id is found by an equal id and kind.
    mathsFirst->id = 8;
    // Another object between other lectures; id 8 and the type are all it shares with the stored
    // relation, and they suffice.
    auto lookalike = make("23", "21");
    lookalike->id = 8;
    EXPECT_TRUE(s.school->removeLectureRelation(lookalike));
    EXPECT_TRUE(s.school->lectureRelations().empty());
}

TEST(SchoolRemoval, OnlyCollectionsBesideTheMainOneCanGo) {
    auto s = makeSessionSchool();
    const auto main = s.school->getTimeCollection();
    auto second = s.school->addTimeCollection(sessions_testing::shortWeek());
    EXPECT_FALSE(s.school->removeTimeCollection(main->id));
    EXPECT_TRUE(s.school->removeTimeCollection(second->id));
    EXPECT_EQ(s.school->timeCollections(), std::vector<std::shared_ptr<TimeCollection>>{main});
    EXPECT_EQ(s.school->findTimeCollectionById(second->id), nullptr);
}

TEST(SchoolRemoval, CourseTakesItsGroupsAndLecturesAlong) {
    auto s = makeSessionSchool();
    // Groups, course lectures and group lectures are also listed by the school itself, so those
    // lists are checked too; the fixture has one course, which is why they end empty.
    EXPECT_TRUE(s.school->removeCourse(s.course->id));
    EXPECT_TRUE(s.course->deleted());
    EXPECT_TRUE(s.groupA->deleted());
    EXPECT_TRUE(s.groupB->deleted());
    EXPECT_TRUE(s.school->courses().empty());
    EXPECT_TRUE(s.school->studentGroups().empty());
    EXPECT_TRUE(s.school->courseLectures().empty());
    EXPECT_TRUE(s.school->getGroupLectures().empty());
}

}  // namespace
}  // namespace morvalen
