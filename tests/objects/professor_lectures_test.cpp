/*
 * Exercises how a teacher takes on and drops lectures and meetings, and what happens to the ids
 * held on both sides of that link. A lecture given a teacher lists the teacher first and then asks
 * to be added; the teacher may refuse, for instance over a fixed session elsewhere at the same
 * time, and logs the reason. A lecture can therefore list a teacher who does not list it back,
 * which is why several tests look at both sides. The accepted lectures and meetings in turn feed
 * the teacher's session ids and a cached total of minutes. Each test builds its own school, so
 * nothing carries over.
 */
#include "objects/professor.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "objects/group_multi_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/student_group.h"
#include "sessions/session_fixture.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;
using Ids = std::vector<std::string>;

// Gives the session both a place and the fixed status, the combination that the clash tests below
// rely on to block a teacher's time.
void placeFixed(Session& session, std::int64_t day, std::int64_t slot) {
    session.setLocation(day, slot);
    session.setStatus(SessionStatus::fixed);
}

std::shared_ptr<Professor> newTeacher(const SessionSchool& s, const std::string& name) {
    return s.school->addProfessor(std::make_shared<Professor>(name));
}

TEST(ProfessorLectures, LectureAlreadyListedIsRefusedWithoutNotifying) {
    auto s = makeSessionSchool();
    ASSERT_TRUE(s.ada->addLecture(s.mathsA));
    EXPECT_EQ(s.ada->lectureIDs(), Ids{"21"});

    int notified = 0;
    // The listener is attached only after the first, successful add, so the counter sees nothing
    // but the repeated one.
    auto connection = s.ada->addListener([&] { ++notified; });
    EXPECT_FALSE(s.ada->addLecture(s.mathsA));
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(s.ada->lectureIDs(), Ids{"21"});
}

TEST(ProfessorLectures, OwnFixedSessionDoesNotMakeTheTeacherBusy) {
    auto s = makeSessionSchool();
    const auto own = s.addSession(s.artA);
    placeFixed(*own, 0, 0);
    const auto dana = newTeacher(s, "Dana");

    // The lecture lists Dana before asking her, so her sessions already hold the lecture's own one.
    LogCapture log;
    s.artA->addProfessor(dana);
    EXPECT_EQ(dana->lectureIDs(), Ids{"22"});
    EXPECT_FALSE(log.containsSubstring("Busy during session"));
}

TEST(ProfessorLectures, FixedSessionOfAnotherLectureAtTheSameTimeRefusesTheLecture) {
    auto s = makeSessionSchool();
    // Ada's own id list is still empty here. Maths counts against her because it lists her as its
    // teacher, so the clash check has to look beyond the lectures she lists herself.
    placeFixed(*s.addSession(s.mathsA), 0, 0);  // Ada teaches Maths at (0, 0)
    placeFixed(*s.addSession(s.artA), 0, 0);

    LogCapture log;
    s.artA->addProfessor(s.ada);
    EXPECT_TRUE(s.ada->lectureIDs().empty());
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"WARNING: Professor 1: Busy during session at 0, 0",
                                        "WARNING: Professor 1: Cannot add lecture 22 - validation failed"}));
    // The lecture keeps the teacher it listed.
    EXPECT_TRUE(s.artA->hasProfessor(s.ada));

    // Another time is no clash.
    auto other = makeSessionSchool();
    // Same day, next slot: (0, 0) against (0, 1). Only 22 ends up in Ada's list, because Maths
    // lists her without her listing it back.
    placeFixed(*other.addSession(other.mathsA), 0, 0);
    placeFixed(*other.addSession(other.artA), 0, 1);
    other.artA->addProfessor(other.ada);
    EXPECT_EQ(other.ada->lectureIDs(), Ids{"22"});
}

TEST(ProfessorLectures, FixedMultiSessionOfAnotherLectureRefusesTheLecture) {
    auto s = makeSessionSchool();
    auto merged = std::make_shared<MultiSession>();
    s.school->addSession(merged);
    merged->setParentLecture(s.mathsA);
    placeFixed(*merged, 1, 3);
    // Art (22) merely lists the merged session, whose parent stays Maths (21). That mismatch is
    // what gets Cleo refused, and the warning names the parent's id rather than Art's.
    s.artA->addSessionID(std::to_string(merged->id));

    LogCapture log;
    EXPECT_FALSE(s.cleo->addLecture(s.artA));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "WARNING: Professor 3: Already assigned to different lecture 21 in multi-session",
                               "WARNING: Professor 3: Cannot add lecture 22 - validation failed"}));
    EXPECT_TRUE(s.cleo->lectureIDs().empty());
}

TEST(ProfessorLectures, SecondBranchOfTheSameMultiLectureIsRefused) {
    auto s = makeSessionSchool();
    auto multi = std::make_shared<GroupMultiLecture>("Options");
    // The ids are set by hand because the warnings and the id list checked below quote them: 25
    // for the whole, 31 and 32 for its branches.
    multi->id = 25;
    s.groupA->addLecture(multi);
    auto french = std::make_shared<GroupSubLecture>("French");
    french->id = 31;
    auto german = std::make_shared<GroupSubLecture>("German");
    german->id = 32;
    multi->appendLoadedSubLecture(french);
    multi->appendLoadedSubLecture(german);

    // The first branch has to succeed, otherwise there would be no sibling for the second one to
    // collide with. Afterwards Ada lists 31 alone, so the refused branch leaves no trace in her
    // list.
    ASSERT_TRUE(french->setProfessor(s.ada));
    LogCapture log;
    EXPECT_FALSE(german->setProfessor(s.ada));
    EXPECT_TRUE(log.contains("WARNING: Professor 1: Already assigned to different sub-lecture 31 in multi-lecture 25"));
    EXPECT_TRUE(log.contains("WARNING: Professor 1: Cannot add sub-lecture 32 - validation failed"));
    EXPECT_EQ(s.ada->lectureIDs(), Ids{"31"});
    // The multi-lecture itself is admitted without checks.
    EXPECT_TRUE(s.ada->addLecture(multi));
}

TEST(ProfessorLectures, IdsEndInTextOrderOutsideLoadingAndNameOrderWhileLoading) {
    auto s = makeSessionSchool();
    const auto add = [&](std::int64_t lectureId, const std::string& name) {
        auto lecture = std::make_shared<GroupSimpleLecture>(name);
        lecture->id = lectureId;
        s.groupB->addLecture(lecture);
        // Adding the teacher's id on the lecture side also puts the lecture's id into the
        // teacher's own list, which is what gets compared below.
        lecture->addProfessorID(std::to_string(s.cleo->id));
        return lecture;
    };
    add(9, "Biology");
    add(10, "art");
    // Ids are compared as text, so "10" comes before "9" because '1' sorts before '9', although 9
    // was added first and is the smaller number.
    EXPECT_EQ(s.cleo->lectureIDs(), (Ids{"10", "9"}));

    // While loading the id goes in by name (upper case first) and the list is not re-sorted.
    auto loading = makeSessionSchool();
    loading.cleo->setLoading(true);
    for (const auto& [lectureId, name] :
         std::vector<std::pair<std::int64_t, std::string>>{{9, "Biology"}, {10, "art"}, {30, "Chemistry"}}) {
        auto lecture = std::make_shared<GroupSimpleLecture>(name);
        lecture->id = lectureId;
        loading.groupB->addLecture(lecture);
        lecture->addProfessorID(std::to_string(loading.cleo->id));
    }
    // Chemistry arrives last yet lands in the middle: by name the order is Biology, Chemistry,
    // art, giving 9, 30, 10. Sorting the ids as text would have given 10, 30, 9.
    EXPECT_EQ(loading.cleo->lectureIDs(), (Ids{"9", "30", "10"}));
}

TEST(ProfessorLectures, LecturesHealAwayIdsWhoseLectureDroppedTheTeacher) {
    auto s = makeSessionSchool();
    // Maths lists teacher 1, Art does not.
    auto professor =
        Professor::fromJson(nlohmann::ordered_json::parse(R"({"name": "Eve", "lectureIDs": ["21", "22"]})"));
    // This teacher is never added to the school. Taking id 1 is enough to match the id Maths
    // lists, and the school reference lets the loaded lecture ids be resolved.
    professor->id = 1;
    professor->setSchool(s.school);
    LogCapture log;
    // Reading has a side effect: 22 is missing from the result and is also removed from the stored
    // id list, which the check after it confirms.
    const auto lectures = professor->lectures();
    ASSERT_EQ(lectures.size(), 1u);
    EXPECT_EQ(lectures[0], s.mathsA);
    EXPECT_EQ(professor->lectureIDs(), Ids{"21"});
    EXPECT_TRUE(log.contains("INFO: Professor 1: Self-healed _lectureIDs resolving stale JSON state."));
}

TEST(ProfessorLectures, DeletingALectureRemovesItsIdAndItsSessions) {
    auto s = makeSessionSchool();
    const auto session = s.addSession(s.mathsA);
    s.ada->addLecture(s.mathsA);
    s.ada->refreshSessions();
    EXPECT_EQ(s.ada->sessionIDs(), Ids{std::to_string(session->id)});
    // A single call has to empty both lists, since the session was held only through this lecture.
    s.ada->deleteLecture(s.mathsA);
    EXPECT_TRUE(s.ada->lectureIDs().empty());
    EXPECT_TRUE(s.ada->sessionIDs().empty());
}

TEST(ProfessorMeetings, AddingListsTheMeetingAndItsSessionsAtOnce) {
    auto s = makeSessionSchool();
    auto unsaved = std::make_shared<Meeting>("Unsaved");
    // A meeting is refused while its id is 0, so it has to be registered with the school before a
    // teacher can list it.
    EXPECT_FALSE(s.ada->addMeeting(unsaved));  // id 0

    auto staff = s.school->addMeeting(std::make_shared<Meeting>("staff"));
    auto board = s.school->addMeeting(std::make_shared<Meeting>("Board"));
    auto session = std::make_shared<MeetingSession>();
    s.school->addSession(session);
    staff->addSession(session);

    EXPECT_TRUE(s.ada->addMeeting(staff));
    EXPECT_EQ(s.ada->sessionIDs(), Ids{std::to_string(session->id)});
    EXPECT_FALSE(s.ada->addMeeting(staff));
    EXPECT_TRUE(s.ada->addMeeting(board));
    // Name order: "Board" before "staff".
    EXPECT_EQ(s.ada->meetingIDs(), (Ids{std::to_string(board->id), std::to_string(staff->id)}));

    // Makes sure the meeting lists Ada too, so that finding its list empty after the deletion
    // proves both sides were cleared.
    staff->addProfessor(s.ada);
    s.ada->deleteMeeting(staff);
    // Board stays listed but has no sessions, hence the empty session list further down.
    EXPECT_EQ(s.ada->meetingIDs(), Ids{std::to_string(board->id)});
    EXPECT_TRUE(staff->professorIDs().empty());
    EXPECT_TRUE(s.ada->sessionIDs().empty());
}

TEST(ProfessorLectures, SameRoomsComparesKeysOfEqualLengthLists) {
    auto s = makeSessionSchool();
    using Keys = std::vector<Professor::RoomKey>;
    const auto roomThree = s.gym;  // id 3
    // A key is either a room or a plain room id, and both forms of the same room must match: the
    // gym equals the number 3. Order does not matter, but length does. With gym twice against gym
    // and lab, both lists have two entries and the result is true even though lab is absent from
    // the first.
    struct Case {
        Keys first, second;
        bool same;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{roomThree}, {std::int64_t{3}}, true},
        {{roomThree, s.lab}, {s.lab, roomThree}, true},
        {{roomThree}, {roomThree, s.lab}, false},
        {{roomThree, roomThree}, {roomThree, s.lab}, true},  // duplicates are not counted
        {{s.lab}, {s.hall}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Professor::_sameRooms(cases[i].first, cases[i].second), cases[i].same) << "case " << i;
    }
}

TEST(ProfessorLectures, RetainingEveryListedSessionKeepsTheCachedTotal) {
    auto s = makeSessionSchool();
    const auto first = s.addSession(s.mathsA);
    const auto second = s.addSession(s.mathsA);
    s.ada->addLecture(s.mathsA);
    s.ada->refreshSessions();
    EXPECT_EQ(s.ada->getNumSessions(), 120);
    // Changing the length directly on the session does not reach the teacher's cached total, which
    // makes a recount visible: 60 + 120 = 180 instead of 120.
    second->setBaseLength(2);  // a recount would give 180

    // The return value is the number of ids dropped. Zero means nothing changed, so the cached 120
    // must survive.
    EXPECT_EQ(s.ada->retainSessionIDs({std::to_string(first->id), std::to_string(second->id)}), 0);
    EXPECT_EQ(s.ada->getNumSessions(), 120);
    EXPECT_EQ(s.ada->retainSessionIDs({std::to_string(first->id)}), 1);
    EXPECT_EQ(s.ada->sessionIDs(), Ids{std::to_string(first->id)});
    // Dropping an id clears the cache. The recount still gives 180, not 60, because it goes by the
    // sessions of the listed lecture, and Maths keeps both.
    EXPECT_EQ(s.ada->getNumSessions(), 180);
}

}  // namespace
}  // namespace morvalen
