/*
 * Tests the rules that judge a teacher's week against a profile: free days, daily and weekly stay,
 * gaps, runs and balance. The profile tests first set a week, place sessions by day and slot, set
 * one or more limits, and then compare the wording of the problems returned. They hand the
 * sessions straight to ProfileLogic, so only the sessions placed by the test are judged. Two
 * closing tests cover the check run on entities, and the name validator.
 */
#include "validation/checks/professor_profile_check.h"

#include <gtest/gtest.h>

#include "objects/profiles/professor_profile.h"
#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::descriptionsOf;
using check_testing::titlesOf;
using check_testing::weekOf;

// A teacher in a school whose main week is given, with hand-placed sessions.
struct ProfileRules : CheckTest {
    std::shared_ptr<School> school = School::create("Profiles", true);
    // Null until setWeek runs, so a test calls setWeek before validate, which passes this pointer
    // on.
    std::shared_ptr<Professor> teacher;
    ProfessorProfile profile;
    std::vector<std::shared_ptr<Session>> sessions;

    void setWeek(const std::shared_ptr<TimeCollection>& week) {
        school->addTimeCollection(week);
        teacher = school->addProfessor(std::make_shared<Professor>("Dora"));
    }

    // The hour is a slot index, not a clock hour: in the stay test below, index 4 starts at 12:00.
    // The session goes only into the local list and is never added to the school. The default
    // status is one that counts.
    void at(std::int64_t day, std::int64_t hour, std::int64_t length = 1, SessionStatus status = SessionStatus::fixed) {
        auto session = std::make_shared<SimpleLectureSession>();
        session->setBaseLength(length);
        session->day = day;
        session->hour = hour;
        session->status = status;
        sessions.push_back(session);
    }

    std::vector<TimetableProblem> validate() { return ProfileLogic::validate(profile, sessions, teacher); }
};

TEST_F(ProfileRules, FourUsedDaysOfFiveLeaveOneFreeDay) {
    setWeek(check_testing::uniformWeek(5, 8));
    for (int day : {0, 1, 2, 4}) at(day, 0);
    at(3, 0, 1, SessionStatus::free);  // does not count
    // Days 0, 1, 2 and 4 are used, and the free session leaves day 3 unused, so 5 - 4 = 1 free day
    // against 2 required.
    profile.setFreeDays(2);
    const auto problems = validate();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Not enough free days");
    EXPECT_EQ(problems[0].description(), "Has 1 free days, requires 2");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].entityType(), "Professor");
    EXPECT_EQ(problems[0].entityId(), std::to_string(teacher->id));
}

TEST_F(ProfileRules, DailyStayIsWrittenInHoursAndMinutes) {
    // Day 0: 08:00, 09:00, 10:00, 11:00 (an hour each), 12:00 (half an hour), 12:30, 13:30.
    setWeek(weekOf({{{480, 60}, {540, 60}, {600, 60}, {660, 60}, {720, 30}, {750, 60}, {810, 60}}}));
    at(0, 0);
    at(0, 4, 2);  // ends 13:30: a stay of 330 minutes
    // The limit is given in minutes despite the setter's name: 300 reads as 5h in the message. The
    // stay runs from the first start to the last end, so the empty hours from 09:00 to 12:00 are
    // part of it.
    profile.setMaxDailyPermanenceHours(300);
    EXPECT_EQ(descriptionsOf(validate()), (std::vector<std::string>{"Monday: stays 5h 30m (Limit: 5h)"}));
    at(0, 6);  // ends 14:30
    profile.setMaxDailyPermanenceHours(360);
    const auto problems = validate();
    EXPECT_EQ(titlesOf(problems), (std::vector<std::string>{"Daily stay too long"}));
    EXPECT_EQ(descriptionsOf(problems), (std::vector<std::string>{"Monday: stays 6h 30m (Limit: 6h)"}));
}

TEST_F(ProfileRules, GapsRunsAndDayOrder) {
    setWeek(check_testing::uniformWeek(6, 8));
    // Day 2 is met first, then day 0: per-day problems follow that order.
    at(2, 2, 2);
    at(2, 5);
    at(0, 2, 2);
    at(0, 4);
    profile.setMaxGaps(0);
    // Runs are counted in sessions, not slots. Monday's double session and the single after it
    // fill three slots but make a run of 2, while Wednesday's double session alone stays within
    // the limit of 1.
    profile.setMaxContinuousSessions(1);
    const auto problems = validate();
    EXPECT_EQ(descriptionsOf(problems),
              (std::vector<std::string>{"Wednesday: 1 gaps (Limit: 0)", "Monday: 2 consecutive sessions (Limit: 1)"}));
}

TEST_F(ProfileRules, ConsecutiveDaysLookAtTheFirstFiveDaysOnly) {
    setWeek(check_testing::uniformWeek(6, 8));
    for (int day : {0, 1, 2, 3, 5}) at(day, 0);
    // Days 0 to 3 form a run of four; day 4 is empty, so day 5 cannot lengthen it.
    profile.maxConsecutiveDays = 3;
    const auto problems = validate();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Too many consecutive days");
    EXPECT_EQ(problems[0].description(), "Working 4 consecutive days (Limit: 3)");
}

TEST_F(ProfileRules, BalancedDaysToleratesADifferenceOfTwo) {
    setWeek(check_testing::uniformWeek(5, 8));
    at(0, 0, 2);
    at(1, 0, 4);
    profile.balancedDays = true;
    EXPECT_TRUE(validate().empty());
    // Length is what counts here: day 1 now holds 4 + 1 = 5 slots against 2 on day 0, one more
    // than the tolerated difference.
    at(1, 5);
    const auto problems = validate();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::info);
    EXPECT_EQ(problems[0].description(), "Daily sessions range from 2 to 5 (difference: 3)");
}

TEST_F(ProfileRules, NothingCountedStillReportsAShortWeeklyStay) {
    setWeek(check_testing::uniformWeek(5, 8));
    at(0, 0, 1, SessionStatus::free);
    profile.setMinPermanenceHours(3);
    // Even the strictest gap limit stays silent, because no counted session exists to form a gap.
    profile.setMaxGaps(0);
    EXPECT_EQ(descriptionsOf(validate()), (std::vector<std::string>{"Total weekly stay 0 slots (Min: 3)"}));
}

TEST_F(CheckTest, ProfessorCheckNeedsAProfile) {
    ProfessorProfileCheck check;
    EXPECT_TRUE(run(check, s.ada).empty());
    EXPECT_TRUE(run(check, s.school).empty());
}

TEST(ProfessorValidator, NameNeedsTwoCharacters) {
    EXPECT_EQ(ProfessorValidator::validateName(std::nullopt), "Name is required");
    EXPECT_EQ(ProfessorValidator::validateName("   "), "Name is required");
    // Surrounding blanks are dropped before the length is measured, which leaves one character
    // here and none in the case above.
    EXPECT_EQ(ProfessorValidator::validateName("  a  "), "Name must be at least 2 characters");
    EXPECT_EQ(ProfessorValidator::validateName("Al"), std::nullopt);
}

}  // namespace
}  // namespace morvalen
