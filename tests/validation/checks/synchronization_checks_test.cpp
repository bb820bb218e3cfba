/*
 * Pins which lectures held at the same time may share a room or a teacher. Sessions are hung under
 * a MultiSession, and the room check is run on that multi-session, while the professor check is
 * run on the single lectures. Sharing is accepted within one course lecture and within a joint
 * lesson, meaning the same subject and teacher; otherwise it is an error.
 */
#include "validation/checks/synchronization_checks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "objects/group_simple_lecture.h"
#include "objects/sessions/multi_session.h"
#include "objects/student_group.h"
#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::titlesOf;

struct SynchronizedRooms : CheckTest {
    std::shared_ptr<MultiSession> multi = std::make_shared<MultiSession>();

    SynchronizedRooms() { s.school->addSession(multi); }

    // Makes a session for the lecture and hangs it under the fixture's multi-session. The room is
    // looked up by id in the school, and with nullopt no room is assigned.
    std::shared_ptr<Session> child(const std::shared_ptr<GroupLecture>& lecture, std::optional<std::int64_t> room) {
        auto session = s.addSession(lecture);
        if (room) session->setAssignedRoom(s.school->findRoomById(*room));
        multi->addSession(session);
        return session;
    }
};

TEST_F(SynchronizedRooms, ChildrenOfDifferentLecturesMustNotShareARoomOrTeacher) {
    // Art A (Cleo) and Maths B (no teacher) in the gym.
    child(s.artA, s.gym->id);
    child(s.mathsB, s.gym->id);
    SynchronizedRoomCheck check;
    auto problems = run(check, multi);
    // Maths B has no teacher, so the shared gym is the single conflict. The description names the
    // lectures in the order in which their sessions were added.
    ASSERT_EQ(titlesOf(problems), (std::vector<std::string>{"Room shared in synchronized lectures"}));
    EXPECT_EQ(problems[0].description(), "Gym is assigned to both \"" + s.artA->getDescription() + "\" and \"" +
                                             s.mathsB->getDescription() +
                                             "\" which are synchronized (run at the same time).");
    EXPECT_EQ((*problems[0].metadata())["roomId"], std::to_string(s.gym->id));
    EXPECT_EQ(problems[0].entityId(), std::to_string(multi->id));
    EXPECT_EQ(problems[0].entityType(), "MultiSession");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);

    // The two sessions keep their room; switching rooms off for the school is enough to silence
    // the conflict.
    s.school->isUseRooms = false;
    EXPECT_TRUE(run(check, multi).empty());
}

TEST_F(SynchronizedRooms, OneChildOrOneCourseLectureGivesNothing) {
    child(s.mathsA, s.gym->id);
    SynchronizedRoomCheck check;
    EXPECT_TRUE(run(check, multi).empty());
    // Two children now share the gym, but being parts of one course lecture they do not conflict.
    child(s.mathsB, s.gym->id);  // the same course lecture, Maths
    EXPECT_TRUE(run(check, multi).empty());
    EXPECT_TRUE(run(check, s.school->sessions().back()).empty()) << "not a multi-session";
}

TEST_F(SynchronizedRooms, AJointLessonSharesItsTeacherButDifferentLecturesDoNot) {
    // One subject and teacher for groups of three courses: a joint lesson, whatever its lectures.
    auto joint = s.addMulti();
    std::vector<std::shared_ptr<GroupLecture>> parts;
    for (const auto& lecture : {s.artA, s.mathsB, s.mathsA}) {
        auto copy = GroupSimpleLecture::fromJson(lecture->toJson());
        copy->id = 100 + static_cast<std::int64_t>(parts.size());
        copy->setName("Choir");
        // Distinct course lecture ids (900, 901, 902) rule out the exemption for one course
        // lecture, so the equal name and teacher must be what makes this a joint lesson.
        copy->setCourseLectureID(std::to_string(900 + parts.size()));
        for (const auto& id : copy->professorIDs()) copy->removeProfessorID(id);
        copy->addProfessorID(std::to_string(s.cleo->id));
        copy->setStudentGroup(lecture->studentGroup());
        copy->numSynchronisations = 1;
        lecture->studentGroup()->addLecture(copy);
        joint->addSession(s.addSession(copy));
        parts.push_back(copy);
    }
    SynchronizedProfessorCheck professors;
    SynchronizedRoomCheck rooms;
    for (const auto& part : parts) EXPECT_TRUE(run(professors, part).empty()) << part->getDescription();
    EXPECT_TRUE(run(rooms, joint).empty());

    // Art A with Cleo synchronised with another lecture of Cleo: still reported.
    parts[1]->setName("Drama");
    // Drama clashes with both remaining Choir parts, which makes two problems for this one
    // lecture.
    EXPECT_EQ(titlesOf(run(professors, parts[1])),
              (std::vector<std::string>{"Professor shared in synchronized lectures",
                                        "Professor shared in synchronized lectures"}));
    // Of the three pairs, 0–1 and 1–2 clash while 0–2 is still a joint lesson, hence two problems.
    // No room was assigned here: the room check reports shared teachers as well.
    EXPECT_EQ(titlesOf(run(rooms, joint)), (std::vector<std::string>{"Professor shared in synchronized lectures",
                                                                     "Professor shared in synchronized lectures"}));
}

}  // namespace
}  // namespace morvalen
