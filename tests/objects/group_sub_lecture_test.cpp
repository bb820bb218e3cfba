/*
 * Checks how one branch of a multi-lecture takes rooms and teachers, refuses them and gives them
 * back. Each test builds its own MultiLectureSchool and fetches branches, rooms, teachers and
 * sessions from it by number, so nothing carries over between tests. A link is stored on both
 * sides, as an id in the branch's list and the branch's id (22 for English) in the room's or
 * teacher's list, and the tests look at both ends. Refusals arrive either as a false result or as
 * a StateError, whose text messageOf turns into a comparable string; TraceCapture and LogCapture
 * pick up what is logged on the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course_tree_fixture.h"
#include "support/multi_lecture_school.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using testing::MultiLectureSchool;

// Collects the developer log while it lives.
struct TraceCapture {
    std::vector<std::string> lines;
    DeveloperLog::Writer previous;
    TraceCapture() {
        // The writer captures this, so the capture must stay where it was built: a copy would have
        // its own lines while the writer kept filling the first object's. The earlier writer is
        // kept so that the destructor can put it back, which means nested captures must end in
        // reverse order.
        previous = DeveloperLog::setWriter([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~TraceCapture() { DeveloperLog::setWriter(previous); }
    bool startsWith(const std::string& head) const {
        for (const auto& line : lines) {
            // Searching backwards from position 0 can match at the very start and nowhere else, so
            // this is a prefix test.
            if (line.rfind(head, 0) == 0) return true;
        }
        return false;
    }
};

// Runs the call and answers the text of the StateError it throws. Other exception types pass
// through and fail the test, and a call that does not throw yields "no exception", so the mismatch
// shows up readably in the EXPECT_EQ output.
template <typename Call>
std::string messageOf(Call call) {
    try {
        call();
    } catch (const StateError& error) {
        return error.message();
    }
    return "no exception";
}

TEST(GroupSubLecture, Description) {
    MultiLectureSchool fixture;
    auto english = fixture.branch(11, 0);
    EXPECT_EQ(english->getDescription(), "First year-A: Languages-English");
    // The qualified call runs the base class's setter whatever the subclass declares. With the
    // multi-lecture's name empty, its part and the dash after it vanish from the text.
    fixture.multiOf(11)->MVObject::setName("");
    EXPECT_EQ(english->getDescription(), "First year-A: English");
    // A branch named like its own class counts as unnamed, so the colon and the name are left off
    // and the group's part stands alone.
    english->MVObject::setName("GroupSubLecture");
    EXPECT_EQ(english->getDescription(), "First year-A");
    // Without a parent there is no prefix; the placeholder appears when the name is empty too.
    EXPECT_EQ(GroupSubLecture("").getDescription(), "Unnamed Lecture");
    EXPECT_EQ(GroupSubLecture("Latin").getDescription(), "Latin");
}

TEST(GroupSubLecture, ARoomBelongsToOneBranch) {
    MultiLectureSchool fixture;
    auto english = fixture.branch(11, 0);
    auto french = fixture.branch(11, 1);
    auto r1 = fixture.room(1);

    EXPECT_TRUE(english->setRoom(r1));
    EXPECT_EQ(english->subRoomIDs(), std::vector<std::string>{"1"});
    EXPECT_EQ(r1->userIDs(), std::vector<std::string>{"22"});
    // Giving the branch a room also maps it in the multi-lecture's sessions, here 1 and 2.
    for (std::int64_t sessionId : {1, 2}) {
        EXPECT_EQ(testing::idsOf(fixture.session(sessionId)->getRooms(english)), std::vector<std::int64_t>{1});
    }
    // A room held by a sibling branch is refused by exception, not by false, and the refused
    // branch's list is left untouched.
    EXPECT_EQ(messageOf([&] { french->setRoom(r1); }),
              "[DEBUG] setRoom: FAILED - Room already used by sublecture 22 (English)");
    EXPECT_TRUE(french->subRoomIDs().empty());
    // Setting a room the branch already has counts as success but adds no second id.
    EXPECT_TRUE(english->setRoom(r1));
    EXPECT_EQ(english->subRoomIDs(), std::vector<std::string>{"1"});
    EXPECT_EQ(english->getRoom(), r1);

    // Removing leaves the sessions' mappings as they were.
    english->deleteRoom(r1);
    EXPECT_TRUE(english->subRoomIDs().empty());
    EXPECT_TRUE(r1->userIDs().empty());
    EXPECT_EQ(testing::idsOf(fixture.session(1)->getRooms(english)), std::vector<std::int64_t>{1});
}

TEST(GroupSubLecture, TheAnyRoomSentinelOnlyStandsAlone) {
    MultiLectureSchool fixture;
    auto french = fixture.branch(11, 1);
    // The sentinel is stored under its id -10, yet getRooms does not hand it out as a room. While
    // it stands, the answer comes from the sessions: once session 1 maps French to room 3,
    // getRooms gives room 3.
    EXPECT_TRUE(french->setRoom(Room::any()));
    EXPECT_EQ(french->subRoomIDs(), std::vector<std::string>{"-10"});
    EXPECT_TRUE(french->getRooms().empty());
    fixture.session(1)->assignRoomToSubLecture(*french, *fixture.room(3));
    EXPECT_EQ(testing::idsOf(french->getRooms()), std::vector<std::int64_t>{3});

    // A real room pushes the sentinel out of the list, and getRooms then answers from the branch's
    // own list: room 2, no longer the session's room 3.
    EXPECT_TRUE(french->setRoom(fixture.room(2)));
    EXPECT_EQ(french->subRoomIDs(), std::vector<std::string>{"2"});
    EXPECT_EQ(testing::idsOf(french->getRooms()), std::vector<std::int64_t>{2});
    // The other direction is refused: the sentinel may not join a list that already holds a real
    // room.
    EXPECT_EQ(messageOf([&] { french->setRoom(Room::any()); }), "[DEBUG] setRoom: FAILED - _roomIDs not empty: [2]");
}

TEST(GroupSubLecture, SetRoomAnswersFalseWhenItFailsOnTheWay) {
    MultiLectureSchool fixture;
    auto english = fixture.branch(11, 0);
    // The listener throws while setRoom is notifying, so the failure comes after the call has
    // begun its work. setRoom catches it, traces it and answers false, unlike the refusal for a
    // room in use, which reaches the caller.
    auto connection = english->addListener([] { throw StateError("listener broke"); });
    TraceCapture trace;
    EXPECT_FALSE(english->setRoom(fixture.room(1)));
    EXPECT_TRUE(trace.startsWith("Error in setRoom: listener broke"));
    EXPECT_FALSE(english->setRoom(nullptr));
}

TEST(GroupSubLecture, TeachersOfAPerformedBranch) {
    MultiLectureSchool fixture;
    auto english = fixture.branch(11, 0);
    auto ada = fixture.teacher(1);
    auto bo = fixture.teacher(2);

    english->addProfessor(ada);
    EXPECT_EQ(english->subProfessorIDs(), std::vector<std::string>{"1"});
    EXPECT_EQ(ada->lectureIDs(), std::vector<std::string>{"22"});
    EXPECT_TRUE(english->professorIDs().empty());  // the inherited list stays empty

    LogCapture log;
    // Adding a teacher twice to the same branch is refused just like one held by a sibling. The
    // exception carries a short text, while the names and the likely cause go to the log.
    EXPECT_EQ(messageOf([&] { english->addProfessor(ada); }), "Failed to assign professor to sub-lecture");
    EXPECT_TRUE(
        log.contains("error: Cannot assign professor \"Ada\" to sub-lecture \"English\": Professor may "
                     "already be assigned to a different sub-lecture in this multi-lecture"));

    // The id forms report by result instead of throwing: false for a repeat, for the id 9 and for
    // text that is not a number.
    EXPECT_TRUE(english->addProfessorID("2"));
    EXPECT_FALSE(english->addProfessorID("2"));
    EXPECT_FALSE(english->addProfessorID("9"));
    EXPECT_FALSE(english->removeProfessorID("x"));
    EXPECT_FALSE(english->removeProfessorID("9"));
    EXPECT_TRUE(english->removeProfessorID("2"));
    EXPECT_EQ(english->subProfessorIDs(), std::vector<std::string>{"1"});
    // Removing by id must also clear the teacher's side, or Bo would still list a branch that no
    // longer lists him.
    EXPECT_TRUE(bo->lectureIDs().empty());
    english->removeProfessor(ada);
    EXPECT_TRUE(english->subProfessorIDs().empty());
    EXPECT_TRUE(ada->lectureIDs().empty());
}

TEST(GroupSubLecture, ABranchNotPerformedTakesNoTeacher) {
    MultiLectureSchool fixture;
    auto french = fixture.branch(11, 1);
    french->setDoOptional(false);
    LogCapture log;
    // On a branch that is not performed, setProfessor declines quietly, with no log line, whereas
    // addProfessor throws for the same state.
    EXPECT_FALSE(french->setProfessor(fixture.teacher(1)));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(messageOf([&] { french->addProfessor(fixture.teacher(1)); }),
              "Cannot assign professor: Sub-lecture is not being performed");
    EXPECT_TRUE(fixture.teacher(1)->lectureIDs().empty());
}

TEST(GroupSubLecture, ATeacherTeachesOneBranchOfAMultiLecture) {
    MultiLectureSchool fixture;
    auto ada = fixture.teacher(1);
    ASSERT_TRUE(fixture.branch(11, 0)->setProfessor(ada));
    LogCapture log;
    // Ada already teaches branch 22, so the sibling answers false and logs why; her own list keeps
    // the first link unchanged.
    EXPECT_FALSE(fixture.branch(11, 1)->setProfessor(ada));
    EXPECT_TRUE(
        log.contains("error: Cannot assign professor \"Ada\" to sub-lecture \"French\": Professor may "
                     "already be assigned to a different sub-lecture in this multi-lecture"));
    EXPECT_TRUE(fixture.branch(11, 1)->subProfessorIDs().empty());
    EXPECT_EQ(ada->lectureIDs(), std::vector<std::string>{"22"});
}

TEST(GroupSubLecture, SwitchingOffReleasesTeachersAndRoomsForGood) {
    MultiLectureSchool fixture;
    auto english = fixture.branch(11, 0);
    ASSERT_TRUE(english->setRoom(fixture.room(1)));
    ASSERT_TRUE(english->setRoom(fixture.room(2)));
    ASSERT_TRUE(english->setProfessor(fixture.teacher(1)));
    // Two rooms and one teacher are released below, but the listener hears of the switch once, not
    // once per released link.
    int notified = 0;
    auto connection = english->addListener([&] { ++notified; });
    english->setDoOptional(false);
    EXPECT_FALSE(english->isDoOptional());
    EXPECT_TRUE(english->subRoomIDs().empty());
    EXPECT_TRUE(fixture.room(1)->userIDs().empty());
    EXPECT_TRUE(english->subProfessorIDs().empty());
    EXPECT_TRUE(fixture.teacher(1)->lectureIDs().empty());
    EXPECT_EQ(notified, 1);
    english->setDoOptional(false);  // unchanged: nothing happens
    EXPECT_EQ(notified, 1);
    // Switching back on restores nothing: the links were dropped, not set aside, so rooms and
    // teachers have to be assigned again.
    english->setDoOptional(true);
    EXPECT_TRUE(english->subRoomIDs().empty());
    EXPECT_TRUE(english->subProfessorIDs().empty());
}

TEST(GroupSubLecture, ReleaseGivesBackRoomsAndTeachers) {
    MultiLectureSchool fixture;
    auto french = fixture.branch(11, 1);
    ASSERT_TRUE(french->setRoom(fixture.room(3)));
    ASSERT_TRUE(french->setProfessor(fixture.teacher(2)));
    // Release must clear the far ends as well, since the room and the teacher live on in the
    // school.
    french->releaseResources();
    EXPECT_TRUE(french->subRoomIDs().empty());
    EXPECT_TRUE(fixture.room(3)->userIDs().empty());
    EXPECT_TRUE(french->subProfessorIDs().empty());
    EXPECT_TRUE(fixture.teacher(2)->lectureIDs().empty());
}

}  // namespace
}  // namespace morvalen
