/*
 * Checks the validation rules on rooms, teachers and tutors: missing assignments on single
 * lectures, and ratios and totals over a whole school. Most tests change the school held by the
 * fixture, run a check on a lecture or on the school, and compare the problems returned with exact
 * texts. Limits are tested from both sides, first at the last value that passes and then one step
 * beyond. School-wide checks are also run with a context made for another school, which must lead
 * to the same findings.
 */
#include "validation/checks/capacity_checks.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/course_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/school_lookups.h"
#include "validation/checks/check_test_support.h"
#include "validation/validation_context.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::titlesOf;

using CapacityChecks = CheckTest;

// The school-wide counts are read in the run's one pass over its sessions; a check asked about
// a school other than the run's counts that school's sessions itself, and finds the same.
std::vector<std::string> descriptionsInOtherRun(ValidationCheck& check, const std::shared_ptr<School>& school) {
    ValidationContext other(School::create("Other"));
    check.beginRun();
    return check_testing::descriptionsOf(check.check(school, other));
}

TEST_F(CapacityChecks, SessionsWithoutRoomAreCountedWhenTheSchoolUsesRooms) {
    auto art = s.artA;  // no rooms of its own or of its course lecture
    for (int i = 0; i < 4; ++i) s.addSession(art);
    // Only the last of the four sessions gets a room, which leaves the 3 out of 4 expected below.
    s.school->sessions().back()->setAssignedRoom(s.gym);
    RoomAssignedCheck check;
    const auto problems = run(check, art);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Sessions Without Room Assignment");
    EXPECT_EQ(problems[0].description(), art->getDescription() + ": has 3 out of 4 sessions without room assignments");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].entityId(), "22");

    // The same three sessions still lack a room, but a school that does not use rooms gets no
    // report about them.
    s.school->isUseRooms = false;
    EXPECT_TRUE(run(check, art).empty());
}

TEST_F(CapacityChecks, SessionsTakeTheirLecturesRoomsAloneAndInAWalk) {
    // Maths A books the lab and the hall: its sessions have rooms without one of their own; Art
    // books none, so only its session with the gym has one.
    for (int i = 0; i < 3; ++i) s.addSession(s.mathsA);
    s.addSession(s.artA);
    s.addSession(s.artA)->setAssignedRoom(s.gym);
    RoomAssignedCheck check;
    for (const bool inWalk : {false, true}) {
        // The optional lets the scope exist in the second round only and last to the end of that
        // round, so both rounds share the same expectations.
        std::optional<SchoolLookupScope> walk;
        if (inWalk) walk.emplace(*s.school);
        EXPECT_TRUE(run(check, s.mathsA).empty()) << inWalk;
        const auto problems = run(check, s.artA);
        ASSERT_EQ(problems.size(), 1u) << inWalk;
        EXPECT_EQ(problems[0].description(),
                  s.artA->getDescription() + ": has 1 out of 2 sessions without room assignments");
    }
}

TEST_F(CapacityChecks, ALectureHasRoomsWhenItsOwnIdsNameOneOrItsCourseLectureOrGroupHasSome) {
    struct Case {
        std::vector<std::string> own;
        // Null when the course lecture is given no room in this row.
        const char* courseLectureRoom;
        // The group takes the lab.
        bool groupRoom;
        // The expected answer, which the lecture and the check must both give.
        bool hasRooms;
    };
    // The id 77 names no room here, so it does not count on the lecture or on its course lecture,
    // but a good id beside it is enough. The negative id -10 does count as having a room.
    const Case cases[] = {
        {{}, nullptr, false, false},     {{"77"}, nullptr, false, false}, {{"77", "3"}, nullptr, false, true},
        {{"-10"}, nullptr, false, true}, {{"77"}, "2", false, true},      {{"77"}, nullptr, true, true},
        {{}, "77", false, false},
    };
    RoomAssignedCheck check;
    for (const auto& c : cases) {
        // Each row builds its own school, since rooms added for one row would otherwise still be
        // there in the next.
        auto school = sessions_testing::makeSessionSchool();
        for (const auto& id : c.own) school.artA->addRoomID(id);
        if (c.courseLectureRoom) school.artA->courseLecture()->addRoomID(c.courseLectureRoom);
        if (c.groupRoom) school.groupA->assignRoom(school.lab);
        school.addSession(school.artA);
        for (const bool inWalk : {false, true}) {
            std::optional<SchoolLookupScope> walk;
            if (inWalk) walk.emplace(*school.school);
            // As c refers into the array, subtracting its start from its address gives the row
            // number for the failure text.
            const auto trace = ::testing::Message() << "case " << (&c - cases) << (inWalk ? " in a walk" : "");
            // Three answers must agree: the yes or no, the list of rooms, and the check. The check
            // reports a problem when rooms are missing, so its empty result stands for a lecture
            // that has them.
            EXPECT_EQ(school.artA->hasRoomAssignments(), c.hasRooms) << trace;
            EXPECT_EQ(!school.artA->getEnhancedRoomAssignments().empty(), c.hasRooms) << trace;
            // The context belongs to this row's school, not to the fixture's.
            ValidationContext runContext(school.school);
            check.beginRun();
            EXPECT_EQ(check.check(school.artA, runContext).empty(), c.hasRooms) << trace;
        }
    }
}

TEST_F(CapacityChecks, LecturesNotPerformedOrMultiAreNeverReported) {
    s.addSession(s.mathsB);
    // The lecture has a session but is marked as not held, so neither its missing room nor its
    // missing teacher is reported.
    s.mathsB->setDoOptional(false);
    RoomAssignedCheck rooms;
    ProfessorAssignedCheck teachers;
    EXPECT_TRUE(run(rooms, s.mathsB).empty());
    EXPECT_TRUE(run(teachers, s.mathsB).empty());
    auto multi = s.addMultiLecture({});
    EXPECT_TRUE(run(rooms, multi).empty());
    EXPECT_TRUE(run(teachers, multi).empty());

    // Nothing but the flag changes, so the problem found now shows that the flag kept the teacher
    // check quiet before.
    s.mathsB->setDoOptional(true);
    const auto problems = run(teachers, s.mathsB);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "No Professor Assigned");
    EXPECT_EQ(problems[0].description(), s.mathsB->getDescription() + ": has no professor assigned");
    EXPECT_TRUE(run(teachers, s.mathsA).empty());
}

TEST_F(CapacityChecks, TeacherAndRoomRatios) {
    // Two teachers for 100 sessions is enough, for 101 not; rooms: 2 for 60 lective sessions.
    auto school = School::create("Ratios");
    school->addProfessor(std::make_shared<Professor>("T1"));
    school->addProfessor(std::make_shared<Professor>("T2"));
    // These sessions are built without a lecture, yet the teacher ratio counts them, unlike the
    // room ratio further down.
    for (int i = 0; i < 100; ++i) school->addSession(std::make_shared<SimpleLectureSession>());
    InsufficientProfessorsCheck teachers;
    EXPECT_TRUE(run(teachers, school).empty());
    school->addSession(std::make_shared<SimpleLectureSession>());
    const auto problems = run(teachers, school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].description(),
              "School has 2 professor(s) for 101 sessions. This may not be sufficient for the workload.");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::warning);
    // A newly created school has neither teachers nor sessions, and a count of zero teachers alone
    // gives no warning.
    EXPECT_TRUE(run(teachers, School::create("None")).empty());

    InsufficientRoomsCheck rooms;
    // Without the gym two rooms remain, so 60 lective sessions are 30 for each and still pass; the
    // 61st goes over.
    s.school->removeRoom(s.gym->id);
    for (int i = 0; i < 60; ++i) s.addSession(s.mathsA);
    EXPECT_TRUE(run(rooms, s.school).empty());
    s.addSession(nullptr);  // no lecture: not counted
    EXPECT_TRUE(run(rooms, s.school).empty());
    s.addSession(s.artA);
    const auto found = run(rooms, s.school);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].description(),
              "School has 2 room(s) for 61 lective sessions. This may not be sufficient for concurrent scheduling.");
    // The second count comes from the check itself instead of the run, and must give the same
    // text.
    EXPECT_EQ(descriptionsInOtherRun(rooms, s.school), check_testing::descriptionsOf(found));
}

TEST_F(CapacityChecks, GlobalRoomDemandCountsBookedSessionsOnly) {
    // Three rooms of 40 teaching slots: 120 places.
    auto add = [&](std::optional<std::string> room, std::int64_t length) {
        auto session = s.addSession(s.mathsA, length);
        session->roomID = std::move(room);
    };
    add("1", 100);
    add("-10", 20);
    // Neither -1 nor an unset id is a booking. If these two sessions counted, the total would be
    // 220 instead of the 120 that just fits.
    add("-1", 50);
    add(std::nullopt, 50);
    SchoolRoomCapacityCheck check;
    EXPECT_TRUE(run(check, s.school).empty());
    EXPECT_TRUE(descriptionsInOtherRun(check, s.school).empty());
    add("2", 0);  // a length of 0 counts 1
    // The total is now 121 against 120 places; being equal was accepted above, so one slot more is
    // what triggers the problem.
    const auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Global Room Capacity Exceeded");
    EXPECT_EQ(problems[0].description(),
              "Total assigned session duration (121 slots) exceeds total room capacity (120 slots).");
    EXPECT_EQ(problems[0].entityId(), "school");
    EXPECT_EQ(descriptionsInOtherRun(check, s.school), check_testing::descriptionsOf(problems));
}

// The run's one pass counts the sessions once; after the document may have changed while the
// walk gave way, the checks count the sessions as they stand then.
TEST_F(CapacityChecks, SchoolWideCountsAfterAChangeAreTheSessionsAsTheyStandThen) {
    // Three rooms of 40 teaching slots: 120 places; 100 asked for.
    auto session = s.addSession(s.mathsA, 100);
    session->roomID = "1";
    ValidationContext walk(s.school);
    // The pause function does nothing itself; the edit it stands for is made by hand between two
    // calls of the check.
    walk.setPause([] {});
    SchoolRoomCapacityCheck check;
    check.beginRun();
    EXPECT_TRUE(check.check(s.school, walk).empty());
    // Edited while the walk gave way: 130 slots asked for.
    session->setLength(130);
    // The session now asks for 130 slots, but the answer still rests on the 100 counted in the
    // first call, because the context has not been told of a change.
    EXPECT_TRUE(check.check(s.school, walk).empty()) << "no change counted: the pass stands";
    // Reporting a change drops the counts held by the run, so sessionCounts gives null and the
    // check has to go through the sessions again, this time finding 130.
    walk.countChange();
    EXPECT_EQ(walk.sessionCounts(), nullptr);
    EXPECT_EQ(check_testing::descriptionsOf(check.check(s.school, walk)),
              std::vector<std::string>{
                  "Total assigned session duration (130 slots) exceeds total room capacity (120 slots)."});
}

TEST_F(CapacityChecks, BreakAndLunchWithoutTeacherAreOneSchoolWarning) {
    // Every group holds the course's Break and Lunch lectures (negative ids), none with a teacher.
    long long pseudo = 0;
    // Ends up as the last non-lective lecture met in the loops, be it Break or Lunch; the steps
    // below need just one of them.
    std::shared_ptr<GroupLecture> lunch;
    for (const auto& group : s.school->studentGroups())
        for (const auto& lecture : group->lectures())
            if (!lecture->isLective()) {
                // The number is counted from the school itself, so the expected text follows the
                // fixture.
                ++pseudo;
                lunch = lecture;
            }
    // Stops the test when no such lecture exists, since lunch would then be null and is
    // dereferenced below.
    ASSERT_GT(pseudo, 0);
    ProfessorAssignedCheck teachers;
    EXPECT_TRUE(run(teachers, lunch).empty()) << "not lective";
    NonLectiveProfessorAssignedCheck check;
    const auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Break / Lunch without a professor");
    EXPECT_TRUE(
        problems[0].description().starts_with(std::to_string(pseudo) + " Break or Lunch periods across the school"))
        << problems[0].description();
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::warning);
    // A lecture that is not held drops out of the count, so the number in the text falls by one.
    lunch->setDoOptional(false);
    EXPECT_TRUE(run(check, s.school)[0].description().starts_with(std::to_string(pseudo - 1) + " Break"));
}

TEST_F(CapacityChecks, TutorOfSeveralGroupsIsNamedOnce) {
    auto groupC = std::make_shared<StudentGroup>("C");
    groupC->id = 13;
    s.course->addGroup(groupC);
    // With one teacher for all three groups a single problem is expected that lists the groups,
    // not one problem for each group or pair.
    s.groupA->setTutor(s.ada);
    s.groupB->setTutor(s.ada);
    groupC->setTutor(s.ada);
    DuplicateTutorCheck check;
    auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Professor \"Ada\" is tutor of multiple groups");
    EXPECT_EQ(problems[0].description(),
              "Professor \"Ada\" is assigned as tutor to 3 groups: A, B, C. This may be "
              "intentional, but please verify.");
    // The problem points to the teacher through its source and has no entity id, whereas the room
    // demand problem carries the id "school".
    EXPECT_EQ(problems[0].source(), s.ada);
    EXPECT_FALSE(problems[0].entityId().has_value());

    // Setting a new tutor replaces the old one, so each teacher is left with one group and nothing
    // is reported.
    s.groupB->setTutor(s.ben);
    groupC->setTutor(s.cleo);
    EXPECT_TRUE(run(check, s.school).empty());
}

}  // namespace
}  // namespace morvalen
