/*
 * Measures the teaching load of a group and of a teacher against the time on offer and pins where
 * the checks begin to fire. A group's load is counted in slots against the 30 of its course's
 * week, so 29, 30 and 31 are the telling values. A teacher's load is counted in minutes against
 * the main collection, with a warning above its full time and an error above 120% of it. The
 * fixture prepares the week, and the tests then add sessions of chosen lengths.
 */
#include "validation/checks/workload_checks.h"

#include <gtest/gtest.h>

#include "objects/diversification.h"
#include "objects/group_simple_lecture.h"
#include "utils/log_sink.h"
#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::titlesOf;
using check_testing::uniformWeek;
using check_testing::weekOf;

// Group A's course on a week of 30 teaching slots.
struct WorkloadChecks : CheckTest {
    WorkloadChecks() {
        // The 5 × 6 slots make the 30 that the expectations count on. The new week is added beside
        // the main collection, and the course is pointed at it by its id as text.
        auto week = s.school->addTimeCollection(uniformWeek(5, 6, 480, 60, "Thirty"));
        s.course->timeCollectionID = std::to_string(week->id);
    }

    // Runs the three group checks on group A and joins their titles in a fixed order: capacity,
    // too many, too few. Expected lists have to follow that order.
    std::vector<std::string> groupTitles() {
        GroupTimeCapacityCheck capacity;
        TooManySessionsCheck tooMany;
        TooFewSessionsCheck tooFew;
        std::vector<std::string> titles;
        // The element type is spelled out because the three addresses have different types, from
        // which a plain braced list could not deduce one.
        for (ValidationCheck* check : std::initializer_list<ValidationCheck*>{&capacity, &tooMany, &tooFew})
            for (const auto& title : titlesOf(run(*check, s.groupA))) titles.push_back(title);
        return titles;
    }
};

TEST_F(WorkloadChecks, GroupDemandAgainstItsTeachingSlots) {
    const struct {
        std::int64_t slots;
        std::vector<std::string> titles;
    } cases[] = {
        {31, {"Insufficient Time Capacity", "Too many sessions"}},
        {30, {}},
        {29, {"Too few sessions"}},
    };
    auto session = s.addSession(s.mathsA);
    for (const auto& c : cases) {
        // The load is the sum of slots, not the number of sessions: one session of length 31
        // already exceeds the week.
        session->setBaseLength(c.slots);
        EXPECT_EQ(groupTitles(), c.titles) << c.slots;
    }
}

TEST_F(WorkloadChecks, TextsNameTheGroupAndTheNumbers) {
    s.addSession(s.mathsA, 30);
    // The load adds up over lectures, 30 + 1 = 31. The texts below speak of 31 sessions although
    // there are two session objects.
    s.addSession(s.artA, 1);
    GroupTimeCapacityCheck capacity;
    TooManySessionsCheck tooMany;
    auto problems = run(capacity, s.groupA);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].description(), "First year: A: requires 31 time slots but only has 30 available.");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].entityType(), "StudentGroup");
    problems = run(tooMany, s.groupA);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].description(), "First year: A: has 31 sessions but only 30 slots available.");
}

TEST_F(WorkloadChecks, TooFewNamesWhatIsMissingAndSkipsIncompleteGroups) {
    s.addSession(s.mathsA, 29);
    std::vector<std::string> lines;
    auto previous = LogSink::setWriter([&](std::string_view line) {
        if (line.starts_with("TooFewSessionsCheck")) lines.emplace_back(line);
    });
    TooFewSessionsCheck check;
    const auto problems = run(check, s.groupA);
    // The earlier writer goes back before the ASSERT below, which can leave the function at once;
    // the lambda refers to the local `lines` and must not stay installed after that.
    LogSink::setWriter(previous);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].description(), "Group \"A\" has 29 sessions but needs 30 (1 missing).");
    // Here total counts session objects and effective counts their slots, so one session of 29
    // leaves 30 − 29 = 1 missing.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "TooFewSessionsCheck: group=\"A\" total=1 effective=29 weekTotalSlots=30 fires=true"}));

    s.groupA->complete = false;
    EXPECT_TRUE(run(check, s.groupA).empty());
    // Set back to complete so that the group's kind is the sole reason for the next empty result.
    s.groupA->complete = true;
    s.groupA->kind = GroupKind::diversification;
    EXPECT_TRUE(run(check, s.groupA).empty());
}

TEST_F(WorkloadChecks, NonLectiveInactiveAndRepeatedSessionsDoNotCount) {
    auto session = s.addSession(s.mathsA, 30);
    // Counted twice, these 30 slots would be 60 and fire the too-many check.
    s.artA->addSessionID(std::to_string(session->id));  // listed by two lectures: counted once
    auto lunch = std::make_shared<GroupSimpleLecture>("Lunch");
    lunch->id = 40;
    // With this course lecture id the 5 slots of Lunch stay out of the load, which remains 30
    // instead of 35.
    lunch->setCourseLectureID("-10");
    s.groupA->addLecture(lunch);
    s.addSession(lunch, 5);
    EXPECT_TRUE(groupTitles().empty());
    // A lecture switched off is not taught: its sessions are not the group's.
    auto dropped = std::make_shared<GroupSimpleLecture>("Dropped");
    dropped->id = 41;
    s.groupA->addLecture(dropped);
    s.addSession(dropped, 5);
    // Switched off after its session exists, so the 5 slots drop out of the load even though the
    // session is still there.
    dropped->setActive(false);
    TooManySessionsCheck tooMany;
    TooFewSessionsCheck tooFew;
    EXPECT_TRUE(run(tooMany, s.groupA).empty());
    EXPECT_TRUE(run(tooFew, s.groupA).empty());
}

TEST_F(WorkloadChecks, TeacherMinutesAgainstTheMainCollection) {
    // Ada teaches Maths A; the main collection offers 5 × 5 hours = 1,500 minutes. The course's own
    // week has a 20-minute and a 1-minute slot on day 0, so placed sessions give odd minutes.
    s.school->timeCollections().front()->setSessionsPerDay(5);
    auto odd = s.school->addTimeCollection(weekOf({{{480, 20}, {500, 1}}}, "Odd"));
    s.course->timeCollectionID = std::to_string(odd->id);
    TooManySessionsCheck check;
    EXPECT_TRUE(run(check, s.ada).empty()) << "no sessions, nothing to say";

    s.addSession(s.mathsA, 28);  // unplaced: 60 minutes a slot
    auto twenty = s.addSession(s.mathsA, 1);
    // Placing the session in the first odd slot makes it count 20 minutes: 28 × 60 + 20 = 1,700,
    // above 1,500 but not above 1,800, hence a warning.
    twenty->day = 0;
    twenty->hour = 0;
    auto problems = run(check, s.ada);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Many sessions (warning)");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::warning);
    EXPECT_EQ(problems[0].description(),
              "Professor \"Ada\" has 1700 minutes assigned which exceeds 1500 minutes "
              "available (warning threshold).");

    twenty->hour = 1;           // now 1 minute: 1,681
    // Two more unplaced slots give 1,681 + 120 = 1,801, one minute above 1,500 × 1.2 = 1,800. The
    // error takes the place of the warning; the two are not reported together.
    s.addSession(s.mathsA, 2);  // 1,801
    problems = run(check, s.ada);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Too many sessions");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].description(),
              "Professor \"Ada\" has 1801 minutes assigned but only 1800 minutes "
              "available (120% capacity).");
    EXPECT_EQ(problems[0].entityId(), std::to_string(s.ada->id));
}

TEST_F(WorkloadChecks, SessionsAreNotItsBusiness) {
    TooManySessionsCheck check;
    // The length of 100 would exceed any limit used here, so the empty result comes from the kind
    // of object passed in.
    EXPECT_TRUE(run(check, s.addSession(s.mathsA, 100)).empty());
}

}  // namespace
}  // namespace morvalen
